// The page around a fragment: its head, the stylesheet's colour schemes, the
// title, embedded images and the helpers.
#include "Page.h"
#include "StyledTables.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace glyphmill::page;

bool hasLoneLineFeed(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return true;
  }
  return false;
}

TEST(PageTest, BuildPageWrapsTheFragmentUnchanged) {
  TPageParts parts;
  parts.Language = "de";
  parts.Title = "Caf\xc3\xa9 &amp; more";
  parts.ExtraHead = "<base href=\"file:///docs/\">";
  const std::string fragment = "<h1>Caf\xc3\xa9</h1>\r\n<p>a\nb</p>\r\n";
  const std::string page = BuildPage(fragment, parts);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n<html lang=\"de\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
                       "<title>Caf\xc3\xa9 &amp; more</title>\r\n<style>\r\n",
                       0),
            0u);
  EXPECT_NE(page.find("</style>\r\n<base href=\"file:///docs/\">\r\n</head>\r\n<body>\r\n"), std::string::npos);
  const std::string ending = "<body>\r\n" + fragment + "</body>\r\n</html>\r\n";
  EXPECT_EQ(page.substr(page.size() - ending.size()), ending);
  // Everything but the fragment ends its lines with CR LF.
  EXPECT_FALSE(hasLoneLineFeed(page.substr(0, page.size() - ending.size())));
}

TEST(PageTest, AnEmptyTitleIsUntitledAndAFragmentGetsItsLastLineBreak) {
  const std::string page = BuildPage("<p>x</p>", TPageParts());
  EXPECT_NE(page.find("<title>Untitled</title>"), std::string::npos);
  EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(page.find("<body>\r\n<p>x</p>\r\n</body>"), std::string::npos);
  EXPECT_NE(BuildPage("", TPageParts()).find("<body>\r\n</body>"), std::string::npos);
}

TEST(PageTest, TheStylesheetCarriesTheColoursOfItsScheme) {
  const std::string both = Stylesheet(TColourScheme::csBoth);
  const std::string light = Stylesheet(TColourScheme::csLight);
  const std::string dark = Stylesheet(TColourScheme::csDark);
  EXPECT_NE(both.find("@media (prefers-color-scheme: dark)"), std::string::npos);
  EXPECT_EQ(light.find("prefers-color-scheme"), std::string::npos);
  EXPECT_EQ(dark.find("prefers-color-scheme"), std::string::npos);
  EXPECT_NE(light.find("@media not all"), std::string::npos);
  EXPECT_NE(dark.find("@media all"), std::string::npos);
  // The same rules otherwise: only the query differs.
  EXPECT_EQ(light.size() - std::string("@media not all").size(),
            both.size() - std::string("@media (prefers-color-scheme: dark)").size());
  for (const std::string& css : {both, light, dark}) {
    EXPECT_NE(css.find("th, td"), std::string::npos);
    EXPECT_NE(css.find(".hljs-keyword"), std::string::npos);
    EXPECT_NE(css.find(".formula-error"), std::string::npos);
  }
}

struct THeadlineCase {
  const char* fragment;
  const char* text;
};

class FirstHeadlineTest : public ::testing::TestWithParam<THeadlineCase> {};

TEST_P(FirstHeadlineTest, GivesTheTextOfTheFirstHeadline) {
  EXPECT_EQ(FirstHeadlineText(GetParam().fragment), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstHeadlineTest,
    ::testing::Values(THeadlineCase{"<h1>Title</h1>", "Title"},
                      THeadlineCase{"<p>x</p>\n<h3 id=\"a\">A <em>b</em> &amp; c</h3><h1>Later</h1>",
                                    "A b &amp; c"},
                      THeadlineCase{"<H2>Upper</H2>", "Upper"},
                      THeadlineCase{"<h2>  spread\n  over\tlines </h2>", "spread over lines"},
                      THeadlineCase{"<header>no</header><hr><h7>no</h7><h4>yes</h4>", "yes"},
                      THeadlineCase{"<h1><a href=\"x\"><img src=\"a.png\" alt=\"x\"></a></h1><h2>b</h2>", ""},
                      THeadlineCase{"<h1>unclosed", "unclosed"},
                      THeadlineCase{"<p>no headline</p>", ""},
                      THeadlineCase{"", ""}));

TEST(PageTest, PageTitleFallsBackToTheFileName) {
  EXPECT_EQ(PageTitle("<h1>Head</h1>", "/docs/notes.md"), "Head");
  EXPECT_EQ(PageTitle("<p>x</p>", "/docs/a&b <1>.md"), "a&amp;b &lt;1&gt;.md");
  EXPECT_EQ(PageTitle("<p>x</p>", ""), "");
}

TEST(PageTest, StyleTablesInUtf8AndUtf16) {
  std::string styled8;
  ASSERT_TRUE(glyphmill::page::StyleTables(std::string_view("<TABLE><th x><Td>\xc3\xa9"), styled8));
  EXPECT_EQ(styled8,
            "<table style=\"border: 1px solid black; border-collapse: collapse;\"><th x>"
            "<td style=\"border: 1px solid black; padding: 3px;\">\xc3\xa9");
  std::u16string styled16 = u"untouched";
  EXPECT_FALSE(glyphmill::page::StyleTables(std::u16string_view(u"<thead><tdx> <t"), styled16));
  EXPECT_EQ(styled16, u"untouched");
  ASSERT_TRUE(glyphmill::page::StyleTables(std::u16string_view(u"\u00e9<th>"), styled16));
  EXPECT_EQ(styled16, u"\u00e9<th style=\"border: 1px solid black; padding: 3px;\">");
}

TEST(PageTest, EscapeText) {
  EXPECT_EQ(EscapeText("a & b < c > d \"e\" 'f'"), "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'");
}

TEST(PageTest, Base64OfTheStandardVectors) {
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("foob"), "Zm9vYg==");
  EXPECT_EQ(Base64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64(std::string("\xff\xfe\x00\x80", 4)), "//4AgA==");
}

TEST(PageTest, WithCrLf) {
  EXPECT_EQ(WithCrLf(""), "");
  EXPECT_EQ(WithCrLf("a"), "a\r\n");
  EXPECT_EQ(WithCrLf("a\nb\rc\r\nd\n\r"), "a\r\nb\r\nc\r\nd\r\n\r\n");
}

class EmbedImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("glyphmill-page-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "sub dir");
    write("pic.png", bytes_);
    write("sub dir/my pic.PNG", bytes_);
    write("notes.txt", "secret");
    write("key.png", "-----BEGIN OPENSSH PRIVATE KEY-----");
    write("drawing.svg", "<?xml version=\"1.0\"?>\n<SVG xmlns=\"http://www.w3.org/2000/svg\"/>");
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string embed(const std::string& fragment) { return EmbedLocalImages(fragment, folder_.string()); }
  std::string data() const { return "\"data:image/png;base64," + Base64(bytes_) + "\""; }

  fs::path folder_;
  const std::string bytes_ = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
};

TEST_F(EmbedImagesTest, LocalImagesBecomeDataAddresses) {
  const std::string absolute = (folder_ / "pic.png").string();
  const struct {
    std::string fragment, expected;
  } cases[] = {
      {"<img src=\"pic.png\" alt=\"x\" />", "<img src=" + data() + " alt=\"x\" />"},
      {"<p><IMG alt='a' SRC='pic.png'></p>", "<p><IMG alt='a' SRC=" + data() + "></p>"},
      {"<img src=pic.png>", "<img src=" + data() + ">"},
      {"<img src=\"" + absolute + "\">", "<img src=" + data() + ">"},
      {"<img src=\"file://" + absolute + "\">", "<img src=" + data() + ">"},
      {"<img src=\"file://localhost" + absolute + "\">", "<img src=" + data() + ">"},
      {"<img src=\"sub%20dir/my%20pic.PNG\">", "<img src=" + data() + ">"},
      {"<img src=\"pic.png?v=2#top\">", "<img src=" + data() + ">"},
      {"<img src=\"pic.png\"><img src=\"pic.png\">", "<img src=" + data() + "><img src=" + data() + ">"},
      {"<img src=\"drawing.svg\">",
       "<img src=\"data:image/svg+xml;base64," +
           Base64("<?xml version=\"1.0\"?>\n<SVG xmlns=\"http://www.w3.org/2000/svg\"/>") + "\">"},
  };
  for (const auto& c : cases) EXPECT_EQ(embed(c.fragment), c.expected) << c.fragment;
}

TEST_F(EmbedImagesTest, OtherImagesStayAsTheyAre) {
  const std::string unchanged[] = {
      "<img src=\"https://example.org/pic.png\">",
      "<img src=\"//example.org/pic.png\">",
      "<img src=\"data:image/png;base64,AAAA\">",
      "<img src=\"missing.png\">",
      "<img src=\"notes.txt\">",
      "<img src=\"key.png\">",  // named as an image, but not one
      "<img alt=\"no source\">",
      "<img src=\"\">",
      "<p>pic.png <a href=\"pic.png\">link</a></p>",
      "<imgx src=\"pic.png\">",
      "<img src=\"sub dir\">",
  };
  for (const std::string& fragment : unchanged) EXPECT_EQ(embed(fragment), fragment) << fragment;
}

}  // namespace
