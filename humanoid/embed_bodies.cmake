# Writes OUT: every body file in DIR named in NAMES as a string in the
# program, so that no program depends on the directory it is started from.
set(entries "")
foreach(name IN LISTS NAMES)
  file(READ "${DIR}/${name}.json" text)
  string(APPEND entries "    {\"${name}\", R\"gaitlab_body(${text})gaitlab_body\"},\n")
endforeach()
file(WRITE "${OUT}"
  "// Generated from bodies/*.json by humanoid/embed_bodies.cmake; edit those.\n"
  "#include \"humanoid/body_library.h\"\n\n"
  "namespace gaitlab {\n\n"
  "const std::vector<EmbeddedBody>& embeddedBodies() {\n"
  "  static const std::vector<EmbeddedBody> bodies{\n${entries}  };\n"
  "  return bodies;\n"
  "}\n\n"
  "}  // namespace gaitlab\n")
