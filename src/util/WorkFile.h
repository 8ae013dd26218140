#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Binary work files: a header (magic, flags, element size, payload size, width, height, Adler-32
// of the raw element bytes), then the elements, LZF-compressed when that is smaller. Written
// under a temporary name in the same directory, the magic put in place last, then renamed into
// place, so a reader never sees a partial file. The magic tells the kinds of file apart.
bool writeWorkFile(const std::string& path, uint32_t magic, const void* data, uint32_t elemSize, uint32_t width,
                   uint32_t height, bool compress);

enum class WorkFileRead { ABSENT, DAMAGED, READ };

// ABSENT without a message for a missing, foreign or unfinished file; otherwise asks allocate for
// width x height elements (null refuses the file: DAMAGED) and reads them in one block, DAMAGED
// with a message when the payload does not check out.
WorkFileRead readWorkFile(const std::string& path, uint32_t magic, uint32_t elemSize,
                          const std::function<void*(uint32_t width, uint32_t height)>& allocate);
