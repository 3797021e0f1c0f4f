# cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=name -P embed_bytes.cmake
# Writes a C++ source whose function `launcher::FUNCTION()` returns the file's bytes.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}.\n#include <cstdint>\n#include <span>\n\n"
  "namespace launcher {\nnamespace {\nconst std::uint8_t ${FUNCTION}Bytes[] = {${bytes}};\n}\n"
  "std::span<const std::uint8_t> ${FUNCTION}() { return ${FUNCTION}Bytes; }\n}\n")
