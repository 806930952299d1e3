#include "parallel.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/parallel_for.h"

namespace hullkit::python {

int take_threads(const Call& call, py::handle threads) {
  if (threads.is_none()) return 0;
  // A plain int (not a bool, which is a subclass) is read as it is: no
  // index conversion, no new object, so that threads=1 costs what None does.
  if (PyLong_CheckExact(threads.ptr())) {
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(threads.ptr(), &overflow);
    if (overflow == 0 && value >= 1 && value <= kMostThreads) return static_cast<int>(value);
  }
  if (PyBool_Check(threads.ptr()) || !PyIndex_Check(threads.ptr())) {
    call.type_error("wrongThreads", "threads must be None or a whole number; got " +
                                        std::string(py::str(py::type::handle_of(threads).attr("__name__"))));
  }
  const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(threads.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow != 0 || value < 1 || value > kMostThreads) {
    call.value_error("wrongThreads", "threads must be None or a whole number from 1 to " +
                                         std::to_string(kMostThreads) + "; got " +
                                         std::string(py::str(py::handle(number))));
  }
  return static_cast<int>(value);
}

int threads_for_loop(int requested, std::size_t count, std::size_t chunk) {
  const std::size_t chunks = count == 0 ? 0 : (count - 1) / chunk + 1;
  if (chunks <= 1) return 1;
  if (requested > 0) return static_cast<int>(std::min<std::size_t>(requested, chunks));
  return host::threads_for(static_cast<std::int64_t>(count), static_cast<std::int64_t>(chunk));
}

namespace {

// Whether the interpreter is shutting down: a thread that takes the GIL
// then is ended by Python (pthread_exit).
bool interpreter_finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing() != 0;
#else
  return _Py_IsFinalizing() != 0;
#endif
}

}  // namespace

void run_chunks(int threads, std::size_t count, std::size_t chunk,
                const std::function<void(int, std::size_t, std::size_t)>& body) {
  // The exception a signal handler raised, kept while the GIL is released.
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  // While the interpreter shuts down (a daemon thread in a call), the
  // loop stops without touching the GIL.
  auto signalled = [&] {
    if (interpreter_finalizing()) return true;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return false;
    PyErr_Fetch(&type, &value, &traceback);
    return true;
  };
  // The GIL is released and taken back by plain calls, never by a
  // destructor: taking it back at shutdown ends this thread (a forced
  // unwind), which must not start inside another unwind.
  std::exception_ptr failure;
  bool interrupted = false;
  PyThreadState* state = PyEval_SaveThread();
  try {
    host::parallel_for(threads, static_cast<std::int64_t>(count), static_cast<std::int64_t>(chunk),
                       signalled, [&body](int worker, std::int64_t begin, std::int64_t end) {
                         body(worker, static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
                       });
  } catch (const host::Interrupted&) {
    interrupted = true;
  } catch (abi::__forced_unwind&) {
    throw;  // the thread is being ended: let it go
  } catch (...) {
    failure = std::current_exception();
  }
  PyEval_RestoreThread(state);
  if (failure) {
    // a failure of the body after a signal: the body's exception wins
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    std::rethrow_exception(failure);
  }
  if (interrupted) {
    if (type == nullptr) {
      // stopped for the interpreter's shutdown: nothing waits for the result
      PyErr_SetString(PyExc_SystemExit, "the interpreter is shutting down");
    } else {
      PyErr_Restore(type, value, traceback);
    }
    throw py::error_already_set();
  }
}

}  // namespace hullkit::python
