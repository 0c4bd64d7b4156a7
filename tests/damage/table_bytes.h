#pragma once
// Byte-level edits of tables on disk, made the way damage happens: behind the engine's back.
#include <cstdint>
#include <string>

namespace zv::testing {

// The whole file, and writing it back (shorter or changed).
std::string fileBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);
// Writes `digits` right-aligned into numeric field `field` of record `recno`, leaving the index
// as it was: the record's key goes stale.
void pokeNumber(const std::string& tablePath, uint32_t recno, const std::string& field,
                int64_t value);

}  // namespace zv::testing
