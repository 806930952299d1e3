## table = shared_cases ()
## The table of cases that the Python package's tests read too
## (tests/fixtures/shared_cases.json), decoded; and the doubles of a list of
## 16-hex-digit IEEE bit patterns as a column.
function table = shared_cases ()
  file = fullfile (fileparts (mfilename ("fullpath")), "..", "fixtures", "shared_cases.json");
  table = jsondecode (fileread (file));
endfunction
