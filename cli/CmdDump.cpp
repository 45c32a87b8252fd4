// vorn2ctl dump TABLE.dbf: a dBase table as CSV on standard output.
#include <cstdio>
#include <iostream>

#include "cli/CliCommand.h"
#include "common/dbf/DbfCsv.h"
#include "common/dbf/DbfTable.h"

namespace vorn::cli {
namespace {

int Dump(CliContext& ctx) {
  if (ctx.args.size() != 1) {
    std::fprintf(stderr, "usage: vorn2ctl dump TABLE.dbf\n");
    return 2;
  }
  DbfTable table;
  DbfStatus st = table.Open(ctx.args[0], DbfOpenMode::ReadOnly);
  if (!st) {
    std::fprintf(stderr, "vorn2ctl dump: %s\n", st.text.c_str());
    return 1;
  }
  size_t shown = 0;
  auto showWarnings = [&] {
    for (; shown < table.Warnings().size(); ++shown)
      std::fprintf(stderr, "vorn2ctl dump: %s\n", table.Warnings()[shown].c_str());
  };
  showWarnings();
  st = WriteCsv(table, std::cout);
  std::cout.flush();
  showWarnings();  // damaged rows are found while the rows are printed
  if (!st || !std::cout) {
    std::fprintf(stderr, "vorn2ctl dump: %s\n", st ? "Ошибка вывода таблицы" : st.text.c_str());
    return 1;
  }
  return 0;
}

RegisterCommand reg("dump", "dump TABLE.dbf   print a table as CSV", Dump);

}  // namespace
}  // namespace vorn::cli
