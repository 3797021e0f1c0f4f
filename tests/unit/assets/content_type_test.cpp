/*
 * Fixes how a content type is chosen, first from the path alone and then from the leading bytes
 * together with the path. Recognised bytes win over the suffix, except for ".svg" paths, where the
 * suffix decides. Bytes that match nothing fall back to the suffix, and an unknown suffix gives
 * "text/html". The first table runs through both functions to show that they agree when the bytes
 * say nothing.
 */
#include "assets/content_type.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace launcher::assets {
namespace {

using namespace std::string_view_literals;

struct SuffixCase {
    std::string_view path;
    std::string_view type;
};

TEST(ContentType, SuffixTable) {
    // The suffix is whatever follows the last ".", even across a slash: "v1.2/page" has the suffix
    // "2/page", which is unknown and so gives "text/html".
    const SuffixCase cases[] = {
        {"a.css", "text/css"},
        {"a.less", "text/css"},
        {"a.sass", "text/css"},
        {"a.styl", "text/css"},
        {"a.csv", "text/csv"},
        {"a.html", "text/html"},
        {"favicon.ico", "image/vnd.microsoft.icon"},
        {"_app/env.js", "text/javascript"},
        {"a.mjs", "text/javascript"},
        {"_app/version.json", "application/json"},
        {"a.jsonld", "application/ld+json"},
        {"a.mp4", "video/mp4"},
        {"a.bin", "application/octet-stream"},
        {"a.rtf", "application/rtf"},
        {"a.svg", "image/svg+xml"},
        {"a.txt", "text/plain"},
        // Only the text after the last "." counts, and anything unknown is a document.
        {"a.min.js", "text/javascript"},
        {"a.js.map", "text/html"},
        {"a.woff2", "text/html"},
        {"a.png", "text/html"},
        {".js", "text/javascript"},
        {"js", "text/javascript"}, // no "." at all: the whole path is the suffix
        {"_app/version", "text/html"},
        {"v1.2/page", "text/html"},
        {"", "text/html"},
    };
    for (const SuffixCase& c : cases) {
        EXPECT_EQ(contentTypeForSuffix(c.path), c.type) << c.path;
        // "body {}" matches no signature, so the suffix has to decide here too.
        EXPECT_EQ(assetContentType(c.path, "body {}"), c.type) << c.path;
    }
}

struct SniffCase {
    // Rows with zero bytes need the sv suffix. Converted from a plain literal, the view would end
    // at the first zero, and "RIFF\x24\0\0\0WEBP..." would shrink to five bytes.
    std::string_view bytes;
    // Mostly chosen to disagree with the bytes, so that the result shows which of the two decided:
    // "text/html" for "a.js" can only come from the bytes.
    std::string_view path;
    std::string_view type;
};

TEST(ContentType, LeadingBytesDecideBeforeTheSuffix) {
    // A tag counts only when a space or ">" follows it directly. "<html" ends too early, "<br/>"
    // has a slash there and "<!---->" has a third dash. RIFF data needs the full "WEBP" mark after
    // its size field, so "WEB" falls through to the suffix and "WAVE" does too, ending as
    // "text/html" because ".webp" is not a known suffix. An icon's type depends on the route:
    // "image/x-icon" from its bytes, "image/vnd.microsoft.icon" from its suffix.
    const SniffCase cases[] = {
        // Every HTML pattern, any letter case, closed by a space or ">", after optional whitespace.
        {"<!DOCTYPE HTML>", "a.js", "text/html"},
        {"<!doctype html>\n<html>", "a.js", "text/html"},
        {"<html lang=\"en\">", "a.js", "text/html"},
        {"<HEAD>", "a.js", "text/html"},
        {"<script type=module>", "a.js", "text/html"},
        {"<iframe src=x>", "a.js", "text/html"},
        {"<h1>", "a.js", "text/html"},
        {"<Div>", "a.js", "text/html"},
        {"<font face=x>", "a.js", "text/html"},
        {"<table>", "a.js", "text/html"},
        {"<a href=x>", "a.js", "text/html"},
        {"<style>", "a.js", "text/html"},
        {"<title>", "a.js", "text/html"},
        {"<b>", "a.txt", "text/html"},
        {"<body>", "a.js", "text/html"},
        {"<br>", "a.js", "text/html"},
        {"<P>", "a.js", "text/html"},
        {"<!-- x -->", "a.js", "text/html"},
        {"\t\n\f\r <body>", "a.css", "text/html"},
        // Near misses fall through to the suffix.
        {"<html", "a.js", "text/javascript"},
        {"<htmlx>", "a.js", "text/javascript"},
        {"<br/>", "a.css", "text/css"},
        {"<!---->", "a.css", "text/css"},
        {"\v<p>", "a.css", "text/css"},
        {"x<p>", "a.css", "text/css"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\">", "a.txt", "text/plain"},
        // ".svg" paths go by suffix alone, even when the bytes look like HTML.
        {"<!-- drawn -->\n<svg/>", "logo.svg", "image/svg+xml"},
        {"<p>", "a.svg", "image/svg+xml"},
        // Binary signatures.
        {"wOF2\0\1\0\0"sv, "font.woff2", "application/font-woff"},
        {"wOF2", "font.bin", "application/font-woff"},
        {"wOFF\0\1\0\0"sv, "font.woff", "application/font-woff"},
        {"RIFF\x24\0\0\0WEBPVP8L"sv, "bg.webp", "image/webp"},
        {"RIFF\x24\0\0\0WEBPVP8L"sv, "bg", "image/webp"},
        {"RIFF\x24\0\0\0WAVEfmt "sv, "a.webp", "text/html"},
        {"RIFF\x24\0\0\0WEB"sv, "a.json", "application/json"},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "favicon.png", "image/png"},
        {"\xff\xd8\xff\xe0", "a.jpg", "image/jpeg"},
        {"GIF89a", "a.gif", "image/gif"},
        {"\0\0\1\0\1\0"sv, "favicon.ico", "image/x-icon"},
        {"%PDF-1.7", "a.pdf", "application/pdf"},
        {"PK\x03\x04", "a.zip", "application/zip"},
        // Nothing recognised.
        {"", "a.css", "text/css"},
        {"", "route", "text/html"},
        {"export {}", "a.mjs", "text/javascript"},
    };
    for (const SniffCase& c : cases) {
        // The bytes are printed in quotes so that an empty row is still visible in the failure
        // text.
        EXPECT_EQ(assetContentType(c.path, c.bytes), c.type) << '"' << c.bytes << "\" at " << c.path;
    }
}

} // namespace
} // namespace launcher::assets
