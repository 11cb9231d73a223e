#pragma once

#include <QByteArray>

// The text layer of the PDFs we write. Qt names each glyph by the lowest code point that maps to it, and the
// CJK fonts map the Kangxi and supplement radicals (and TAB, for the space) to the very glyphs of 文, 日, 页,
// 角 and the space, so the text read back from the file (search, copy, pdftotext) differs from the page.
namespace PdfText {

// The same PDF with every ToUnicode map naming the ideograph (or the space) instead; the pages are not
// touched and the file keeps its length, so its cross-reference table stays valid.
QByteArray mendTextLayer(const QByteArray& pdf);

// The code point a text layer should name for a glyph Qt named by cp (cp itself when it needs no mending).
char16_t preferredCodePoint(char16_t cp);

} // namespace PdfText
