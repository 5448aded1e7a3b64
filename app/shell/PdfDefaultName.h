// The file name File > Export to PDF proposes for a document.
//
//   dialog.selectFile(pdf_default_name(tab->current_path()));  // "/d/book.pdf" for "/d/book.epub"
#pragma once

#include <QString>

#include <filesystem>

namespace kiv_app {

// "untitled.pdf" for an empty path; else the whole path with its extension
// replaced by ".pdf" (appended when it has none).
QString pdf_default_name(const std::filesystem::path& path);

}  // namespace kiv_app
