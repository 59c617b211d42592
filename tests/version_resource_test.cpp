// The version information that Windows shows in avgdev.exe's Properties,
// read back from the built program through the same calls Explorer uses.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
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

// What VerQueryValue finds at `path`: its bytes, or nothing.
std::string_view version_value(const std::vector<char>& block, const std::string& path) {
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), path.c_str(), &value, &length) == 0) {
        return {};
    }
    return {static_cast<const char*>(value), length};
}

// One text of the U.S. English string table, without its closing null.
std::string version_text(const std::vector<char>& block, const std::string& name) {
    const std::string_view text = version_value(block, R"(\StringFileInfo\040904B0\)" + name);
    return std::string(text.substr(0, text.find('\0')));
}

class VersionResource : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(block_.empty()) << program_under_test << " has no version information"; }
    [[nodiscard]] const std::vector<char>& block() const { return block_; }

  private:
    std::vector<char> block_ = version_block();
};

TEST_F(VersionResource, FixedVersionIsTheProjectVersion) {
    const std::string_view value = version_value(block(), "\\");
    ASSERT_EQ(value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, value.data(), sizeof fixed);
    EXPECT_EQ(fixed.dwFileVersionMS, MAKELONG(AVGDEV_VERSION_MINOR, AVGDEV_VERSION_MAJOR));
    EXPECT_EQ(fixed.dwFileVersionLS, MAKELONG(0, AVGDEV_VERSION_PATCH));
    EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
    EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
}

TEST_F(VersionResource, TextsNameTheProgramAndItsVersion) {
    EXPECT_EQ(version_text(block(), "FileDescription"), AVGDEV_DESCRIPTION);
    EXPECT_EQ(version_text(block(), "ProductName"), "avgdev");
    EXPECT_EQ(version_text(block(), "FileVersion"), AVGDEV_VERSION);
    EXPECT_EQ(version_text(block(), "ProductVersion"), AVGDEV_VERSION);
    EXPECT_EQ(version_text(block(), "OriginalFilename"), "avgdev.exe");
    EXPECT_EQ(version_text(block(), "InternalName"), "avgdev");
    EXPECT_EQ(version_text(block(), "LegalCopyright"), AVGDEV_COPYRIGHT ". MIT licence.");
}

} // namespace
