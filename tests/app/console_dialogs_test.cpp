#include "app/console_dialogs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tv::app {
namespace {

TEST(ConsoleDialogs, ShowTheirTextInUtf8WhateverItsEncoding)
{
    std::ostringstream out;
    ConsoleDialogs dialogs(out);
    dialogs.message({"Caf\xE9.htm not found", "Caf\xC3\xA9"});
    dialogs.input("Name of the caf\xE9?", "", "");
    EXPECT_EQ(out.str(), "Caf\xC3\xA9: Caf\xC3\xA9.htm not found\nName of the caf\xC3\xA9?\n");
}

} // namespace
} // namespace tv::app
