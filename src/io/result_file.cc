// Result files being written: where their pieces may end.

#include "io/result_file.h"

void note_piece_ends(result_file& first, result_file& second, std::int64_t last) {
  for (result_file* file : {&first, &second}) {
    while (last - file->piece_from > piece_records) {
      if (file->group_end <= file->piece_from) {
        // A group longer than a piece: it is cut where the piece is full.
        file->piece_from += piece_records;
        continue;
      }
      if (file->piece_end_count < file->piece_ends.size()) {
        file->piece_ends[file->piece_end_count++] = file->group_end;
      }
      file->piece_from = file->group_end;
    }
  }
}
