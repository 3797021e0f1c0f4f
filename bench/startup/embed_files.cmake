# cmake -DDIR=folder -DINDEX=file -DOUTPUT=file.cpp [-DPE=ON] -P embed_files.cmake
# Writes a C++ source holding every file below DIR as it is (assembled in with .incbin, so large
# files cost the compiler nothing), with INDEX standing in for DIR/index.html, as the table
# `bench::bareFiles()` declared in bare_files.hpp. PE=ON for a Windows program: COFF has no
# `.previous`, so the block goes back to the text section the compiler starts in.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(REMOVE_ITEM files index.html)
list(SORT files)
set(assembly "")
set(table "")
set(declarations "")
set(index 0)
if(PE)
  set(section_start ".section .rdata,\\\"dr\\\"")
  set(section_end ".text")
else()
  set(section_start ".section .rodata")
  set(section_end ".previous")
endif()
foreach(entry IN ITEMS "index.html" ${files})
  if(entry STREQUAL "index.html")
    set(path ${INDEX})
    set(key "/")
  else()
    set(path ${DIR}/${entry})
    set(key "/${entry}")
  endif()
  string(APPEND assembly "\".globl bare_file_${index}, bare_file_${index}_end\\n\"\n"
    "\"bare_file_${index}: .incbin \\\"${path}\\\"\\n\"\n\"bare_file_${index}_end:\\n\"\n")
  string(APPEND declarations "extern const char bare_file_${index}[], bare_file_${index}_end[];\n")
  string(APPEND table "    {\"${key}\", {bare_file_${index}, bare_file_${index}_end}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from ${DIR}.\n#include \"bare_files.hpp\"\n\n"
  "asm(\"${section_start}\\n.balign 16\\n\"\n${assembly}\"${section_end}\\n\");\n\n"
  "extern \"C\" {\n${declarations}}\n\n"
  "namespace bench {\nnamespace {\nconst BareFile files[] = {\n${table}};\n}\n"
  "std::span<const BareFile> bareFiles() { return files; }\n}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
