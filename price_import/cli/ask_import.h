#pragma once

#include <string>
#include <vector>

// corvanta-import --ask: for a shop's manager, who drops a supplier's file
// on the import and types no options. What the import would do is said in
// plain words; where it would refuse with advice, the question that advice
// answers is asked instead, and the answer goes on the command line as the
// options it stands for, so that the same options typed give the same list.
// The import happens only after a last "y"; no answer, the end of the input
// or Ctrl+C change nothing.
namespace price_list {

// `arguments`: the command line after the program's name, --ask among them.
// The exit status.
int AskThenImport(std::vector<std::string> arguments);

}  // namespace price_list
