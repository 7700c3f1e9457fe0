/*
 * Checks the naming of an executable's update copy. With an extension given, its last occurrence
 * is replaced by .Update.bin; without one, .Update.bin is appended. RealExecutableOf reverses
 * either form, and IsUpdateCopy looks for the mark in exact case.
 */
#include "platform/update_copy.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(UpdateCopy, WindowsNamesReplaceTheLastExe) {
  EXPECT_EQ(UpdateCopyOf("D:\\Games\\Client.exe", ".exe"), "D:\\Games\\Client.Update.bin");
  // Only the extension at the end of the file name is replaced, not the one in the folder name.
  EXPECT_EQ(UpdateCopyOf("D:\\x.exe\\Client.exe", ".exe"), "D:\\x.exe\\Client.Update.bin");
  EXPECT_EQ(RealExecutableOf("D:\\Games\\Client.Update.bin", ".exe"), "D:\\Games\\Client.exe");
  EXPECT_EQ(RealExecutableOf("D:\\a.Update.bin\\Client.Update.bin", ".exe"), "D:\\a.Update.bin\\Client.exe");
  // The extension match is case sensitive: .EXE does not match .exe, so the name comes back
  // unchanged.
  EXPECT_EQ(UpdateCopyOf("D:\\Games\\Client.EXE", ".exe"), "D:\\Games\\Client.EXE");
}

TEST(UpdateCopy, LinuxNamesAppendAndRemoveTheMark) {
  EXPECT_EQ(UpdateCopyOf("/opt/orvanta/orvanta"), "/opt/orvanta/orvanta.Update.bin");
  EXPECT_EQ(RealExecutableOf("/opt/orvanta/orvanta.Update.bin"), "/opt/orvanta/orvanta");
  EXPECT_EQ(RealExecutableOf(UpdateCopyOf("/home/p/my.exe.d/orvanta")), "/home/p/my.exe.d/orvanta");
  // Only the trailing mark is removed; the one in the folder name stays.
  EXPECT_EQ(RealExecutableOf("/a.Update.bin/b.Update.bin"), "/a.Update.bin/b");
}

TEST(UpdateCopy, ACopyHoldsTheMarkAnywhereInExactCase) {
  EXPECT_TRUE(IsUpdateCopy("/opt/orvanta/orvanta.Update.bin"));
  // The mark counts anywhere in the path, including a folder name, but only in exact case.
  EXPECT_TRUE(IsUpdateCopy("/opt/x.Update.bin/orvanta"));
  EXPECT_FALSE(IsUpdateCopy("/opt/orvanta/orvanta.update.bin"));
  EXPECT_FALSE(IsUpdateCopy("/opt/orvanta/orvanta"));
}

}  // namespace
}  // namespace orvanta
