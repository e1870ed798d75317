// Writes the files the pages and their tests take from the program's own
// definitions (src/shell/page_contract.h) into the source tree given:
//   talvio_page_contract <source dir>
// Run it after adding a command or changing a text that pages act on.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "shell/page_contract.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: talvio_page_contract <source dir>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const auto& file : talvio::shell::page_contract_files()) {
    const std::filesystem::path path = root / file.path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file.text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "talvio_page_contract: could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
