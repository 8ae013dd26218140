#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Binary work files: a header (magic, flags, element size, payload size, width, height, Adler-32
// of the raw element bytes), then the record of what the table was built from (when there is one:
// its length and its bytes), then the elements, LZF-compressed when that is smaller. Written
// under a temporary name in the same directory, the magic put in place last, then renamed into
// place, so a reader never sees a partial file. The magic tells the kinds of file apart.
bool writeWorkFile(const std::string& path, uint32_t magic, const void* data, uint32_t elemSize, uint32_t width,
                   uint32_t height, bool compress, const std::string& record = std::string());

enum class WorkFileRead { ABSENT, STALE, DAMAGED, READ };

// ABSENT without a message for a missing, foreign or unfinished file; STALE, with a message, when
// the file's record is not the given one (a file written without a record has the empty one);
// otherwise asks allocate for width x height elements (null refuses the file: DAMAGED) and reads
// them in one block, DAMAGED with a message when the payload does not check out.
WorkFileRead readWorkFile(const std::string& path, uint32_t magic, uint32_t elemSize,
                          const std::function<void*(uint32_t width, uint32_t height)>& allocate,
                          const std::string& record = std::string());

// What a work file records of an input file: "bytes <size> adler32 <checksum of every byte>".
// Empty when the file cannot be read. Time O(file size).
std::string sourceFingerprint(const std::string& path);
