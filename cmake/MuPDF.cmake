# Debian ships MuPDF as static archives without a CMake or pkg-config file;
# this imported target carries the archive and every library it needs.
find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(MUPDF_LIBRARY NAMES libmupdf.a mupdf REQUIRED)
find_library(MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third REQUIRED)

pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET
  freetype2 harfbuzz libopenjp2 zlib)
find_library(MUJS_LIBRARY NAMES mujs REQUIRED)
find_library(GUMBO_LIBRARY NAMES gumbo REQUIRED)
find_library(JBIG2DEC_LIBRARY NAMES jbig2dec REQUIRED)
find_library(JPEG_LIBRARY NAMES jpeg REQUIRED)

add_library(MuPDF::MuPDF INTERFACE IMPORTED)
target_include_directories(MuPDF::MuPDF SYSTEM INTERFACE ${MUPDF_INCLUDE_DIR})
target_link_libraries(MuPDF::MuPDF INTERFACE
  ${MUPDF_LIBRARY} ${MUPDF_THIRD_LIBRARY}
  ${MUJS_LIBRARY} ${GUMBO_LIBRARY} ${JBIG2DEC_LIBRARY} ${JPEG_LIBRARY}
  PkgConfig::MUPDF_DEPS m)
