// The version information that Windows shows in avgdev.exe's Properties,
// read back from the built program through the same calls Explorer uses.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const std::string program_under_test = AVGDEV_PROGRAM_UNDER_TEST;

// The program's whole version block, or an empty one when it has none.
std::vector<char> version_block() {
    DWORD unused_handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(program_under_test.c_str(), &unused_handle);
    std::vector<char> block(size);
    if (size == 0 || GetFileVersionInfoA(program_under_test.c_str(), 0, size, block.data()) == 0) {
        block.clear();
    }
    return block;
}

// One text of the U.S. English string table, or "(missing)".
std::string version_text(std::vector<char>& block, const std::string& name) {
    const std::string path = "\\StringFileInfo\\040904B0\\" + name;
    char* text = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) == 0 || length == 0) {
        return "(missing)";
    }
    return {text};
}

class VersionResource : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(block_.empty()) << program_under_test << " has no version information"; }

    std::vector<char> block_ = version_block();
};

TEST_F(VersionResource, FixedVersionIsTheProjectVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_NE(VerQueryValueA(block_.data(), "\\", reinterpret_cast<void**>(&fixed), &length), 0);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(AVGDEV_VERSION_MINOR, AVGDEV_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, AVGDEV_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

TEST_F(VersionResource, TextsNameTheProgramAndItsVersion) {
    EXPECT_EQ(version_text(block_, "FileDescription"), AVGDEV_DESCRIPTION);
    EXPECT_EQ(version_text(block_, "ProductName"), "avgdev");
    EXPECT_EQ(version_text(block_, "FileVersion"), AVGDEV_VERSION);
    EXPECT_EQ(version_text(block_, "ProductVersion"), AVGDEV_VERSION);
    EXPECT_EQ(version_text(block_, "OriginalFilename"), "avgdev.exe");
    EXPECT_EQ(version_text(block_, "LegalCopyright"), "Copyright (c) 2026 The avgdev developers. MIT licence.");
}

} // namespace
