# Turns one BMP file into a C++ byte array: cmake -DID=n -DIN=file.bmp -DOUT=file.cpp -P this.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# 32 bytes a line, then every byte as 0xNN.
string(REGEX REPLACE "([0-9a-f]{64})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE "${OUT}"
  "// Generated from ${ID}.bmp; do not edit.\n"
  "#include <cstddef>\n"
  "namespace tyx {\n"
  "extern const unsigned char kBitmap${ID}[] = {\n${body}\n};\n"
  "extern const std::size_t kBitmap${ID}Size = ${byte_count};\n"
  "}  // namespace tyx\n")
