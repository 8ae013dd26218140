/*
 * Connects the table to the work-file functions, which handle the format while this code supplies
 * the element storage. Reading sizes the matrix in a callback, run only once header and record
 * have been accepted.
 */
#include "util/Matrix.h"

#include <new>

#include "util/Console.h"
#include "util/WorkFile.h"

namespace {

const uint32_t WORKFILE_MAGIC = 0x2E4D5458; // "XTM." on disk

} // namespace

template <typename T>
bool Matrix<T>::writeToFile(const std::string& path, bool compress, const std::string& record) const
{
    return writeWorkFile(path, WORKFILE_MAGIC, data.data(), uint32_t(sizeof(T)), width, height, compress, record);
}

template <typename T>
bool Matrix<T>::readFromFile(const std::string& path, const std::string& record)
{
    bool tooLarge = false;
    const WorkFileRead result =
        readWorkFile(path, WORKFILE_MAGIC, uint32_t(sizeof(T)), [&](uint32_t w, uint32_t h) -> void* {
            try {
                resize(w, h);
            } catch (const std::bad_alloc&) {
                Console::Error("ERROR: Matrix::readFromFile('%s') - matrix too large (%u x %u)\n", path.c_str(), w, h);
                tooLarge = true;
                return nullptr;
            }
            return data.data();
        },
        record);
    // resize sets width and height before it allocates, so after a bad_alloc they no longer match
    // data until clear() resets them.
    if (result == WorkFileRead::DAMAGED || tooLarge)
        clear();
    return result == WorkFileRead::READ;
}

// The member bodies are visible only here, so each element type needs its own instantiation.
template class Matrix<unsigned char>;
template class Matrix<double>;
