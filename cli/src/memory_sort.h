// The whole input in memory: its names sorted as the options ask, or their
// sort keys (--print-key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "name_chunks.h"
#include "options.h"
#include "sort_job.h"

namespace vesmarin::cli {

// The order of the names of `input` (all of the input): sorted, turned round
// with -r, the first of each group of equal names alone with -u. Throws
// EConvertError, with the name's place in the input, for a first number too
// large.
// The sorts run on `pool`'s threads where it is given.
std::vector<std::uint32_t> SortInMemory(const SortJob& job, const Options& options,
                                        const NameChunk& input,
                                        internal::WorkerPool* pool = nullptr);

// What --print-key writes for the names of `input`: each name's key and the
// name, in input order. Throws EConvertError as SortInMemory does.
std::string PrintedKeys(const SortJob& job, const NameChunk& input);

}  // namespace vesmarin::cli
