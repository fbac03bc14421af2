// The asset table and page delivery: packing, lookup, resolution, content types, headers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assets/library_files.h"
#include "assets/packer.h"
#include "assets/serve.h"

namespace quorvel {
namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

const std::string kPage = "<!DOCTYPE html><html><head><title>Quorvel</title></head><body>app</body></html>";
const std::string kTerms = "<!DOCTYPE html><title>Terms</title>";
const std::string kSitemap = "<?xml version=\"1.0\"?><urlset></urlset>";
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// A small front-end folder with the kinds of files the real one holds.
AssetTable sample_table() {
    std::vector<SourceFile> files = {
        {"/index.html", bytes(kPage)},
        {"/mic-plot.html", bytes(kPage)},
        {"/terms.html", bytes(kTerms)},
        {"/native-bridge.js", bytes("(function(){})();\n")},
        {"/heic-to.js", bytes("export const x = 1;\n")},
        {"/heic-to.LICENSE.txt", bytes("GNU LESSER GENERAL PUBLIC LICENSE\n")},
        {"/robots.txt", bytes("User-agent: *\nAllow: /\n")},
        {"/sitemap.xml", bytes(kSitemap)},
        {"/manifest.webmanifest", bytes("{\"name\":\"Quorvel\"}")},
        {"/icon.svg", bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>")},
        {"/icon-192.png", kPng},
        {"/a/b", bytes("nested")},
        {"/heic-to.js/index.html", bytes("<p>folder page</p>")},
    };
    return table_from_packed(pack_table(files));
}

const ServeSettings kSettings{"quorvel://localhost", "default-src 'self'; object-src 'none'"};

TEST(AssetTable, RoundTripsEveryFileAndStoresIdenticalContentsOnce) {
    std::vector<SourceFile> files = {{"/index.html", bytes(kPage)}, {"/mic-plot.html", bytes(kPage)},
                                     {"/empty.txt", {}}, {"/icon.png", kPng}};
    std::vector<uint8_t> big;
    for (uint32_t i = 0; i < 300000; ++i) big.push_back(uint8_t((i * 7919u) >> 3));
    files.push_back({"/big.bin", big});
    PackedTable packed = pack_table(files);
    EXPECT_EQ(packed.blobs.size(), 4u) << "index.html and mic-plot.html share one stream";

    AssetTable table = table_from_packed(packed);
    for (const auto& f : files) {
        auto got = table.get(f.path);
        ASSERT_TRUE(got) << f.path;
        EXPECT_EQ(*got, f.bytes) << f.path;
    }
    for (const char* missing : {"/", "/INDEX.HTML", "/index.htm", "index.html", "/index.html/", ""})
        EXPECT_FALSE(table.get(missing)) << missing;

    // Listing: every entry once, in slot order, still packed.
    auto listing = table.iter();
    ASSERT_EQ(listing.size(), files.size());
    for (size_t slot = 0; slot < listing.size(); ++slot) EXPECT_EQ(listing[slot].first, packed.entries[slot].path);
}

TEST(AssetTable, EveryStreamDeclaresA22BitWindow) {
    // RFC 7932 §9.1: WBITS in the first bits of the stream; 22 is "1" then "101".
    for (const auto& input : {bytes(kPage), kPng, std::vector<uint8_t>(100000, 'a')}) {
        auto stream = brotli_pack(input);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(stream[0] & 0x0F, 0x0B) << "WBITS must be 22";
    }
}

TEST(AssetTable, DamagedOrTruncatedStreamsCountAsMissing) {
    std::vector<uint8_t> page;
    for (int i = 0; i < 20000; ++i) page.push_back(uint8_t('a' + (i * 31) % 26));
    PackedTable packed = pack_table({{"/index.html", page}, {"/other.html", bytes(kTerms)}});
    size_t blob = packed.entries[0].path == "/index.html" ? packed.entries[0].blob : packed.entries[1].blob;

    PackedTable truncated = packed;
    truncated.blobs[blob].resize(truncated.blobs[blob].size() / 2);
    PackedTable trailing = packed;
    trailing.blobs[blob].push_back(0x00);
    PackedTable flipped = packed;
    for (size_t i = 4; i < flipped.blobs[blob].size(); i += 7) flipped.blobs[blob][i] ^= 0x5A;

    for (const auto* damaged : {&truncated, &trailing, &flipped}) {
        AssetTable table = table_from_packed(*damaged);
        EXPECT_FALSE(table.get("/index.html"));
        EXPECT_TRUE(table.get("/other.html")) << "other entries are unaffected";
        HttpResponse r = serve_request("quorvel://localhost/", table, kSettings);
        EXPECT_EQ(r.status, 500) << "no candidate decodes";
        EXPECT_EQ(text(r.body), "asset not found: index.html");
        ASSERT_TRUE(r.header("Content-Type"));
        EXPECT_EQ(*r.header("Content-Type"), "text/plain");
        EXPECT_FALSE(r.header("Content-Security-Policy"));
    }
}

TEST(Serving, ResolvesRequestsToAssets) {
    AssetTable table = sample_table();
    struct Case {
        const char* url;
        const char* body_from;  // the asset whose bytes are served
        const char* type;
        bool policy;
    };
    const Case cases[] = {
        {"quorvel://localhost", "/index.html", "text/html", true},
        {"quorvel://localhost/", "/index.html", "text/html", true},
        {"quorvel://localhost/index.html", "/index.html", "text/html", true},
        {"quorvel://localhost/mic-plot.html", "/index.html", "text/html", true},
        {"quorvel://localhost/index.html?x=1", "/index.html", "text/html", true},
        {"quorvel://localhost/index.html#frag", "/index.html", "text/html", true},
        {"quorvel://localhost/terms", "/terms.html", "text/html", true},
        {"quorvel://localhost/terms.html/", "/terms.html", "text/html", true},
        {"quorvel://localhost/app", "/index.html", "text/html", true},
        {"quorvel://localhost/nothing/here.png", "/index.html", "text/html", true},  // sniffing wins
        {"quorvel://localhost/missing.svg", "/index.html", "image/svg+xml", true},
        {"quorvel://localhost/manifest.webmanifest", "/manifest.webmanifest", "text/html", false},
        {"quorvel://localhost/sitemap.xml", "/sitemap.xml", "text/xml", false},
        {"quorvel://localhost/robots.txt", "/robots.txt", "text/plain", false},
        {"quorvel://localhost/heic-to.LICENSE.txt", "/heic-to.LICENSE.txt", "text/plain", false},
        {"quorvel://localhost/heic-to.js", "/heic-to.js", "text/javascript", false},
        {"quorvel://localhost/heic%2Dto.js", "/heic-to.js", "text/javascript", false},
        {"quorvel://localhost/native-bridge.js", "/native-bridge.js", "text/javascript", false},
        {"quorvel://localhost/icon.svg", "/icon.svg", "image/svg+xml", false},
        {"quorvel://localhost/icon-192.png", "/icon-192.png", "image/png", false},
        {"quorvel://localhost/a%5Cb", "/a/b", "text/html", false},
        {"quorvel://localhost/a//b", "/a/b", "text/html", false},
        {"quorvel://localhost/./a/./b", "/a/b", "text/html", false},
        {"quorvel://localhost/../index.html", "/index.html", "text/html", true},  // ".." never leaves the table
        {"quorvel://localhostevil/terms.html", "/index.html", "text/html", true},
        {"https://example.com/terms.html", "/index.html", "text/html", true},
        {"quorvel://localhost/%", "/index.html", "text/html", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpResponse r = serve_request(c.url, table, kSettings);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, *table.get(c.body_from));
        ASSERT_TRUE(r.header("Content-Type"));
        EXPECT_EQ(*r.header("Content-Type"), c.type);
        ASSERT_TRUE(r.header("Access-Control-Allow-Origin"));
        EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), "quorvel://localhost");
        EXPECT_EQ(r.header("Content-Security-Policy") != nullptr, c.policy);
        EXPECT_EQ(r.headers.size(), c.policy ? 3u : 2u) << "no length, caching or range headers";
    }
}

TEST(Serving, FolderIndexIsTheThirdCandidate) {
    // "/heic-to.js" exists, so the folder page behind it is reached only through its own path.
    AssetTable table = sample_table();
    EXPECT_EQ(serve_request("quorvel://localhost/heic-to.js/index.html", table, kSettings).body,
              bytes("<p>folder page</p>"));
    std::vector<SourceFile> files = {{"/index.html", bytes(kPage)}, {"/guides/index.html", bytes("<p>guides</p>")}};
    AssetTable t2 = table_from_packed(pack_table(files));
    EXPECT_EQ(serve_request("quorvel://localhost/guides/", t2, kSettings).body, bytes("<p>guides</p>"));
}

TEST(Serving, PathSteps) {
    struct Case {
        std::string raw;
        std::string path;
    };
    const Case paths[] = {
        {"", "index.html"},          {"/", "index.html"},         {"/a/", "a"},
        {"//", ""},                  {"/%41%42", "AB"},           {"/%zz", "%zz"},
        {"/%4", "%4"},               {"/a%2Fb", "a/b"},           {"/%E2%80%94", "\xE2\x80\x94"},
        {"/%FF", "\xEF\xBF\xBD"},    {"/%C3", "\xEF\xBF\xBD"},    {"/x%00y", std::string("x\0y", 3)},
    };
    for (const auto& c : paths) EXPECT_EQ(request_path(c.raw), c.path) << c.raw;

    const Case keys[] = {{"a/b", "/a/b"}, {"a\\b", "/a/b"}, {"./a//b/.", "/a/b"}, {"../a", "/../a"}, {"", "/"},
                         {"/", "/"}, {"index.html", "/index.html"}};
    for (const auto& c : keys) EXPECT_EQ(asset_key(c.raw), c.path) << c.raw;

    EXPECT_EQ(raw_path_of("quorvel://localhost/a?b#c", "quorvel://localhost"), "/a");
    EXPECT_EQ(raw_path_of("quorvel://localhost", "quorvel://localhost"), "");
    EXPECT_EQ(raw_path_of("quorvel://localhost.evil/a", "quorvel://localhost"), "");
}

TEST(Serving, InvalidUtf8InHtmlBecomesReplacementCharacters) {
    std::string page = "<html><body>ok \xC3\x28 \xE2\x82 end \xF0\x9F\x8E\xB5</body></html>";
    AssetTable table = table_from_packed(pack_table({{"/index.html", bytes(page)}, {"/raw.bin", bytes(page)}}));
    EXPECT_EQ(text(serve_request("quorvel://localhost/", table, kSettings).body),
              "<html><body>ok \xEF\xBF\xBD( \xEF\xBF\xBD end \xF0\x9F\x8E\xB5</body></html>");
    EXPECT_EQ(serve_request("quorvel://localhost/raw.bin", table, kSettings).body, bytes(page))
        << "other assets go out byte for byte";
}

TEST(ContentType, SniffingThenExtension) {
    struct Case {
        std::string data;
        const char* path;
        const char* type;
    };
    const std::string png(reinterpret_cast<const char*>(kPng.data()), kPng.size());
    const Case cases[] = {
        {png, "icon.png", "image/png"},
        {png, "icon.svg", "image/svg+xml"},  // C1: no sniffing for .svg
        {png, "x.txt", "image/png"},
        {"  \n<!DOCTYPE html>", "page.txt", "text/html"},
        {"<html>", "a.json", "text/html"},
        {"<HeAd >", "a", "text/html"},
        {"<p>x</p>", "a.css", "text/html"},
        {"<pre>x</pre>", "a.css", "text/css"},  // "<P" must be followed by ">" or a blank
        {"<!-- c -->", "a.js", "text/html"},
        {"\xEF\xBB\xBF<?xml version", "a.json", "text/xml"},
        {"#!/bin/sh", "run.js", "text/x-shellscript"},
        {"#!", "run.js", "text/javascript"},  // too short for the shell signature
        {"%PDF-1.7", "doc", "application/pdf"},
        {"GIF89a", "g", "image/gif"},
        {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "w", "image/webp"},
        {"plain", "a.css", "text/css"},   {"plain", "a.less", "text/css"}, {"plain", "a.csv", "text/csv"},
        {"plain", "a.ico", "image/vnd.microsoft.icon"}, {"plain", "a.mjs", "text/javascript"},
        {"plain", "a.json", "application/json"},        {"plain", "a.jsonld", "application/ld+json"},
        {"plain", "a.mp4", "video/mp4"},  {"plain", "a.rtf", "application/rtf"},  {"plain", "a.bin", "application/octet-stream"},
        {"plain", "a.JS", "text/html"},   // the extension compares with its letter case
        {"plain", "a.htm", "text/html"},  {"plain", "a.webmanifest", "text/html"}, {"plain", "noext", "text/html"},
        {"plain", "a.SVG", "text/html"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b(c.data.begin(), c.data.end());
        EXPECT_EQ(content_type(b, c.path), c.type) << c.path << " / " << c.data;
    }
}

TEST(PolicyHeader, KeepsEveryDirectiveAndItsSources) {
    struct Case {
        const char* policy;
        const char* header;
    };
    const Case cases[] = {
        {"default-src 'self'; img-src 'self' data: blob:", "default-src 'self'; img-src 'self' data: blob:"},
        {"  default-src 'self' ;object-src 'none';  ", "default-src 'self'; object-src 'none'"},
        {"a x; b y; a z", "a z; b y"},  // a later directive of the same name replaces the earlier
        {"upgrade-insecure-requests", "upgrade-insecure-requests"},
    };
    for (const auto& c : cases) EXPECT_EQ(policy_header(c.policy), c.header) << c.policy;
}

// The library files come from their folder, as a user may have replaced them there, and from
// nowhere else; every other path still comes from the table.
TEST(LibraryFiles, ServedFromTheirFolderOnly) {
    std::string folder = ::testing::TempDir() + "quorvel-libraries-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder.data()));
    std::ofstream(folder + "/heic-to.js", std::ios::binary) << "export const replaced = 1;\n";
    const std::string served_page = text(*sample_table().get("/index.html"));

    struct Case {
        std::string folder;
        std::optional<std::string> heic, xlsx;
    };
    for (const auto& [from, heic, xlsx] : std::vector<Case>{
             // the folder: its heic-to.js; xlsx.js is not there, and the table's copy is not used
             {folder, "export const replaced = 1;\n", std::nullopt},
             // no folder known: none of them
             {"", std::nullopt, std::nullopt},
         }) {
        LibraryFiles source(std::make_unique<AssetTable>(sample_table()), from);
        auto got = source.get("/heic-to.js");
        EXPECT_EQ(got ? std::optional(text(*got)) : std::nullopt, heic) << from;
        got = source.get("/xlsx.js");
        EXPECT_EQ(got ? std::optional(text(*got)) : std::nullopt, xlsx) << from;
        EXPECT_EQ(text(*source.get("/index.html")), served_page) << from;
        EXPECT_FALSE(source.get("/heic-to.LICENSE.txt/../heic-to.js")) << from;
        EXPECT_EQ(text(*source.get("/heic-to.LICENSE.txt")), "GNU LESSER GENERAL PUBLIC LICENSE\n") << from;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvel
