# Inlines the overlay's style and script into its HTML and writes the result as a byte
# array in a C++ source (run with cmake -P at build time).
#   -DPAGE_DIR=<folder with overlay.html, overlay.css, overlay.js> -DOUTPUT=<file.cpp>
file(READ ${PAGE_DIR}/overlay.html html)
file(READ ${PAGE_DIR}/overlay.css css)
file(READ ${PAGE_DIR}/overlay.js js)
string(REPLACE "/* @OVERLAY_CSS@ */" "${css}" html "${html}")
string(REPLACE "/* @OVERLAY_JS@ */" "${js}" html "${html}")
string(HEX "${html}" hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
"// Generated from assets/web_overlay by embed_page.cmake; edit those files instead.
#include \"platform/web_overlay/overlay_page.h\"

namespace vocarel {

namespace {

const unsigned char PAGE[] = {
    ${bytes}};

}  // namespace

std::string_view overlay_page() { return {reinterpret_cast<const char*>(PAGE), sizeof(PAGE)}; }

}  // namespace vocarel
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
