// A source of text bytes read in large blocks from a file or from standard
// input. The free-format reader and every console reader take their bytes
// from one of these, so that nothing read ahead is ever lost between them.

#ifndef ZEL_MODEL_TEXT_SOURCE_H
#define ZEL_MODEL_TEXT_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

struct text_source {
  platform::file_handle file;  // used when from_stdin is false
  bool from_stdin = false;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t begin = 0;     // next byte to take
  std::size_t end = 0;       // one past the last byte read
  bool at_end = false;       // the system reported the end of input
  platform::os_error error;  // set when a read failed; the source then ends
  std::uint64_t base = 0;    // the place in the input of buffer[0]
  std::size_t block = 0;     // the most one system read asks for
};

// file_source reads file in blocks of block_size bytes into a buffer of
// capacity bytes (at least one block; top_up fills more than one); console
// sources read whatever standard input delivers, at most block_size bytes
// at a time.
text_source file_source(platform::file_handle file, std::size_t block_size = 1 << 20,
                        std::size_t capacity = 0);
text_source stdin_source(std::size_t block_size = 1 << 16);

// Refills the buffer when it is used up. Returns false at the end of input
// or after a read failure (error tells which).
bool refill(text_source& source);

// Moves the bytes not yet taken to the front of the buffer and reads behind
// them, block by block, until the buffer has no room for another block or
// the input ends or fails: the same reads that refill would make, so that a
// failure comes after the same bytes. Returns false when no byte is left.
bool top_up(text_source& source);

// Takes the rest of the current line, its LF included, as one raw read of a
// console would deliver it: at most capacity bytes are stored and returned;
// the rest of a longer line is taken and dropped. Returns 0 at the end of
// input.
std::size_t read_raw_line(text_source& source, char* buffer, std::size_t capacity);

// Takes the rest of the current line and its LF without keeping them.
void skip_line(text_source& source);

#endif  // ZEL_MODEL_TEXT_SOURCE_H
