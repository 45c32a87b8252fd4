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
  for (const std::string& w : table.Warnings())
    std::fprintf(stderr, "vorn2ctl dump: %s\n", w.c_str());
  st = WriteCsv(table, std::cout);
  std::cout.flush();
  if (!st || !std::cout) {
    std::fprintf(stderr, "vorn2ctl dump: %s\n", st ? "Ошибка вывода таблицы" : st.text.c_str());
    return 1;
  }
  return 0;
}

RegisterCommand reg("dump", "dump TABLE.dbf   print a table as CSV", Dump);

}  // namespace
}  // namespace vorn::cli
