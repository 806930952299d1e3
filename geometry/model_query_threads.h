#pragma once
// A call's query of a sphere model split for threads: the chunks of points
// each thread takes, and the answers of all the points through a host's own
// loop over chunks. Whatever the threads and the split, the answers are
// query_model's, bit for bit.

#include <cstddef>
#include <functional>

#include "geometry/model_hierarchy.h"
#include "geometry/model_query.h"
#include "geometry/sphere_model.h"

namespace hullkit {

// Calls body(worker, begin, end) once for every chunk [begin, end) of
// [0, count), `chunk` items each (the last one the rest), on the host's
// threads (the calling thread among them; worker names the thread, from 0),
// and returns when all have run. It may stop early by throwing (an
// interrupt, a failure).
using RunChunks = std::function<void(std::size_t count, std::size_t chunk,
                                     const std::function<void(int, std::size_t, std::size_t)>& body)>;

// The points of a chunk for a call of `point_count` points on `threads`
// threads: kQuerySpan (the span query_model orders at once, some 150 to
// 800 us of work from 30 to 3000 parts), or down to 256 points when they
// are too few for four chunks on every thread. A call lasts as long as its
// last chunk: threads that start late (a loaded machine) or meet slower
// points leave the rest of the chunks to the others.
std::size_t query_chunk(std::size_t point_count, int threads);

// Answers the n points (3 × n, column-major) into `outputs` through `run`,
// in chunks of query_chunk(n, threads). Points not in an order where
// neighbours follow each other (orders) are answered in one that is
// (query_order's, put together on the threads), each point's answers at
// its own place.
void query_model_on_threads(const SphereModel& model, const ModelHierarchy& tree,
                            const double* points, std::size_t n, int threads,
                            const RunChunks& run, const ModelQueryOutputs& outputs);

}  // namespace hullkit
