// The session kept in the data folder: written whole through a temporary, never through a link of
// its name, read only as a regular file within the bound; against real files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/kept_session.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

class KeptSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorvel-kept-XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ + "/data");
        fs::create_directories(root_ + "/outside");
        folder_ = Fd(::open((root_ + "/data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string kept() const { return root_ + "/data/" + kKeptSessionName; }
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string read() const {
        auto r = read_kept_session(folder_.get());
        return r ? *r.value : "none: " + r.error;
    }

    std::string root_;
    Fd folder_;
};

TEST_F(KeptSessionTest, KeptWholeReadBackAndDropped) {
    EXPECT_EQ(read(), "none: ");
    const std::string big(5'400'000, 'm');
    for (const std::string& text : {std::string("{\"mics\":[]}"), big, std::string("{}")}) {
        ASSERT_EQ(keep_session_beneath(folder_.get(), text), "");
        EXPECT_EQ(read(), text);
    }
    // Nothing but the kept session is left: the temporaries were renamed into place.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/data"), fs::directory_iterator()), 1);
    EXPECT_EQ(drop_kept_session(folder_.get()), "");
    EXPECT_EQ(read(), "none: ");
    EXPECT_EQ(drop_kept_session(folder_.get()), "") << "none to drop";
}

TEST_F(KeptSessionTest, ALinkInItsPlaceIsReplacedOrRefusedNeverFollowed) {
    const std::string target = root_ + "/outside/precious.json";
    std::ofstream(target) << "precious";
    fs::create_symlink(target, kept());
    EXPECT_NE(read().find("a link"), std::string::npos) << read();
    ASSERT_EQ(keep_session_beneath(folder_.get(), "{\"session\":\"x\"}"), "");
    EXPECT_EQ(slurp(target), "precious");
    EXPECT_FALSE(fs::is_symlink(kept()));
    EXPECT_EQ(read(), "{\"session\":\"x\"}");

    fs::remove(kept());
    fs::create_symlink(target, kept());
    EXPECT_EQ(drop_kept_session(folder_.get()), "");
    EXPECT_EQ(slurp(target), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(kept())));
}

TEST_F(KeptSessionTest, WhatCannotBeKeptIsSaid) {
    // Past the program's own limit on a session.
    const std::string over(size_t(kMaxKeptSessionBytes) + 1, ' ');
    EXPECT_NE(keep_session_beneath(folder_.get(), over).find("too large to keep"), std::string::npos);
    // A folder in its place: the rename fails, and the folder and the old state stay.
    fs::create_directory(kept());
    EXPECT_NE(keep_session_beneath(folder_.get(), "{}").find("Is a directory"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(kept()));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/data"), fs::directory_iterator()), 1) << "no temporary left";
    EXPECT_NE(read().find("not a regular file"), std::string::npos) << read();
}

}  // namespace
}  // namespace quorvel
