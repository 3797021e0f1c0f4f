#include "shell/win32/primary_button.hpp"

#include <gtest/gtest.h>

namespace launcher::shell::win32 {
namespace {

// The key-state functions read physical buttons: a player who swapped them presses with the right.
TEST(PrimaryButton, IsTheLeftButtonUnlessThePlayerSwappedThem) {
    EXPECT_EQ(primaryButtonKey(ButtonsSwapped::No), VK_LBUTTON);
    EXPECT_EQ(primaryButtonKey(ButtonsSwapped::Yes), VK_RBUTTON);
}

} // namespace
} // namespace launcher::shell::win32
