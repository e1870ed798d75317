// What the pages and their tests take from the program's own definitions, as
// the files talvio_page_contract writes into the source tree: which calls each
// page may make (for the page tests' fake bridge) and the texts of answers
// that pages act on. A unit test fails when a checked-in file differs from
// what the program defines now.
#pragma once

#include <string>
#include <vector>

namespace talvio::shell {

struct ContractFile {
  std::string path;  // from the source tree's root
  std::string text;
};

// { "<caller>": { "commands": [...], "windowOperations": [...] } }, names sorted.
std::string allowed_calls_json();

// An ES module exporting the texts as constants.
std::string native_texts_module();

std::vector<ContractFile> page_contract_files();

}  // namespace talvio::shell
