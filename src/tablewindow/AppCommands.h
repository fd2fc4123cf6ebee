#pragma once
// The table window's behaviour for applications with fixed titles: the derived fields computed
// before a post and the numbers of new records (library/records/TitleRules.h), the 装备出库 stamp and row
// colour, 销假 and 归还, the age pass, 批量报废, the running balance of 记账 after 保存, the
// change-password, drop-down list and code-table commands, the birthday list layout and the
// student list layout with its graduation and class moves.

class TfrmDBGrid;

// Fills the seams and commands of the title-keyed behaviour.
void InstallAppCommands();

// The running balance 库存余额 of every record of the window's dataset, in one write; false
// (after its message) when it failed, the library unchanged.
bool RecalcBalance(TfrmDBGrid& window);
