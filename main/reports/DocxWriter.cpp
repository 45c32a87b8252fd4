/*
 * Builds a minimal Word package in memory. AddParagraph and AddTable append WordprocessingML to
 * the body string, and SetDefaultFont stores the font and size written into the styles part.
 * PackageBytes zips the fixed content-type and relationship parts together with the generated
 * document and styles, and Save writes the package as a whole file. The default font is read only
 * when the package is built, so SetDefaultFont may come before or after the content calls.
 */
#include "main/reports/DocxWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/AtomicFile.h"
#include "main/reports/ZipPackage.h"

namespace vorn {
namespace {

// Replaces the XML special characters with entities. Bytes from 0x80 up pass unchanged, so UTF-8
// text such as Cyrillic is kept as it is.
std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Returns an empty string when the font is empty and points is not positive, so the run inherits
// the document defaults.
std::string RunProps(const std::string& font, int points) {
  std::string p;
  if (!font.empty()) {
    p += "<w:rFonts w:ascii=\"" + Escape(font) + "\" w:hAnsi=\"" + Escape(font) + "\" w:cs=\"" +
         Escape(font) + "\"/>";
  }
  if (points > 0) {
    // Word sizes count half-points: 10 points is written as 20.
    p += "<w:sz w:val=\"" + std::to_string(points * 2) + "\"/><w:szCs w:val=\"" +
         std::to_string(points * 2) + "\"/>";
  }
  return p.empty() ? p : "<w:rPr>" + p + "</w:rPr>";
}

std::string Paragraph(const std::string& text, const std::string& font, int points) {
  // Zero spacing before and after keeps report lines as tight as text lines.
  std::string p = "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>";
  // An empty line yields a paragraph with no run, which still shows as a blank line.
  if (!text.empty()) {
    p += "<w:r>" + RunProps(font, points) + "<w:t xml:space=\"preserve\">" + Escape(text) +
         "</w:t></w:r>";
  }
  return p + "</w:p>";
}

// The two Override entries must match the part names PackageBytes writes.
constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

// Points the package at word/document.xml.
constexpr const char* kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// Links the document to styles.xml, where StylesXml puts the defaults and the TableGrid style that
// AddTable names.
constexpr const char* kDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// A date of ten monospace characters fills 60 of the first column's 65
// points: with Word's default cell margins (5.4 pt a side) it would wrap.
constexpr int kCellMarginTwips = 28;
// The literal 28 twips (1.4 pt) must stay equal to kCellMarginTwips, which the column minimum
// below counts.
constexpr const char* kCellMargins =
    "<w:tcMar><w:left w:w=\"28\" w:type=\"dxa\"/><w:right w:w=\"28\" w:type=\"dxa\"/>"
    "</w:tcMar>";
// A4 less the margins of the section below.
constexpr int kTextWidthTwips = 11906 - 1134 - 850;

constexpr const char* kNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

}  // namespace

// Only StylesXml reads these, when the package is built.
void DocxWriter::SetDefaultFont(std::string font, int points) {
  font_ = std::move(font);
  points_ = points;
}

void DocxWriter::AddParagraph(const std::string& text, const std::string& font, int points) {
  body_ += Paragraph(text, font, points);
}

void DocxWriter::AddTable(const std::vector<std::vector<std::string>>& rows, int firstColumnPt,
                          int points) {
  size_t columns = 0;
  // The widest row sets the column count and shorter rows get empty cells. No rows, or only empty
  // rows, give no table.
  for (const auto& r : rows) columns = std::max(columns, r.size());
  if (columns == 0) return;
  // E.g. 65 pt is 1300 twips.
  const int first = firstColumnPt * 20;  // twips
  // Columns narrow down to the page's text width (a heat channel has ten),
  // never below a cell of seven monospace characters.
  const int columnsAfterFirst = static_cast<int>(columns) - 1;
  int other = 60 * 20;
  if (columnsAfterFirst > 0) {
    // Each monospace character is taken as 0.6 of the point size; at 10 pt this gives 840 + 56 +
    // 20 = 916 twips. With a text width of 9922 and a first column of 1300, ten columns give (9922
    // - 1300) / 9 = 958. Four columns give 2874, cut back to 1200.
    const int minimum = static_cast<int>(7 * 0.6 * points * 20) + 2 * kCellMarginTwips + 20;
    other = std::clamp((kTextWidthTwips - first) / columnsAfterFirst, minimum, other);
  }
  // Fixed layout makes Word keep the grid and cell widths instead of fitting columns to their
  // content.
  std::string t =
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
      "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
      "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
      "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
  for (size_t c = 0; c < columns; ++c) {
    t += "<w:gridCol w:w=\"" + std::to_string(c == 0 ? first : other) + "\"/>";
  }
  t += "</w:tblGrid>";
  for (const auto& r : rows) {
    t += "<w:tr>";
    for (size_t c = 0; c < columns; ++c) {
      // Each cell repeats its grid width and the narrow margins. Its paragraph names no font, so
      // the document default applies.
      t += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(c == 0 ? first : other) +
           "\" w:type=\"dxa\"/>" + kCellMargins + "</w:tcPr>" +
           Paragraph(c < r.size() ? r[c] : "", "", points) + "</w:tc>";
    }
    t += "</w:tr>";
  }
  t += "</w:tbl>";
  body_ += t;
}

std::string DocxWriter::DocumentXml() const {
  // Page size and margins are A4 in twips; the left and right margins must stay in step with
  // kTextWidthTwips.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
         "<w:document " + kNs + "><w:body>" + body_ +
         // A document ends with a paragraph after a table.
         "<w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
         "<w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" w:left=\"1134\" "
         "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

std::string DocxWriter::StylesXml() const {
  // The run defaults carry the font and size from SetDefaultFont. They are empty when the font is
  // empty and points is not positive.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
         "<w:styles " + kNs + "><w:docDefaults><w:rPrDefault>" + RunProps(font_, points_) +
         "</w:rPrDefault><w:pPrDefault/></w:docDefaults>"
         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
         "<w:name w:val=\"Normal\"/></w:style>"
         "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
         "</w:style></w:styles>";
}

std::string DocxWriter::PackageBytes(std::string* error) const {
  // ZipBytes receives the five parts in this order and reports its failure through error.
  return ZipBytes({{"[Content_Types].xml", kContentTypes},
                   {"_rels/.rels", kRootRels},
                   {"word/_rels/document.xml.rels", kDocumentRels},
                   {"word/document.xml", DocumentXml()},
                   {"word/styles.xml", StylesXml()}},
                  error);
}

ReportStatus DocxWriter::Save(const std::string& path, const std::string& errorText) const {
  std::string why;
  const std::string bytes = PackageBytes(&why);
  // An empty package counts as a failure. The reason from ZipBytes or WriteFileWhole ends up in
  // the message as errorText (path: reason).
  if (bytes.empty() || !WriteFileWhole(path, bytes, Existing::Replace, &why)) {
    return {ReportError::Word, errorText + " (" + path + ": " + why + ")"};
  }
  // A default ReportStatus means success.
  return {};
}

}  // namespace vorn
