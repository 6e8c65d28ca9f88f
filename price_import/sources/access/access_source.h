#pragma once

#include <memory>
#include <string>

#include "price_import/sources/price_list_source.h"

namespace price_list {

class FrameWriter;

// Table Product of an Access (Jet 3, Jet 4 or ACE) file, read by our own
// reader in a child process with a memory and a time limit: whatever a
// damaged file does to the reader ends as a SourceError, never as a crash of
// the caller.
std::unique_ptr<PriceListSource> OpenAccessSource(const std::string& path);
// What the reader child does for an Access file: table Product's rows as
// records, each with our four columns' values (or nothing) in their order.
void ReadAccessRecords(const std::string& path, FrameWriter& out);
// An Access file, as the reader's messages name it.
inline constexpr const char* kAccessWhat = "an Access database";

}  // namespace price_list
