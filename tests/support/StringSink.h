#pragma once
// Standard output for in-process runs of the command line: kept in a string.

#include <string>

#include "files/Output.h"

namespace quorvale::testing {

class StringSink final : public TextSink {
public:
    void Write(std::string_view bytes) override { text += bytes; }
    FileError Finish() override { return std::nullopt; }
    std::string text;
};

} // namespace quorvale::testing
