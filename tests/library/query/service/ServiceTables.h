/*
 * Supplies two SQL scripts as text: one creates the table of orders and two result tables, the
 * other fills the orders. The tables must be created first, because the orders are inserted into
 * 钟点服务. Both result tables have the same columns and start out empty, so whatever they hold later
 * was written by a test or by the code it calls.
 */
#pragma once
// The hourly-service tables of a test library and a few orders around December 2026.

// The library's tables of orders and results, with orders around December 2026 (1 December is a
// Tuesday, 14 December a Monday, 31 December a Thursday).
inline const char* ServiceTables = R"(
Create Table 钟点服务 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20) NULL, 服务生效日期 DateTime NULL, 服务失效日期 DateTime NULL, 服务时间 varchar(20) NULL, 周一 bit, 周二 bit, 周三 bit, 周四 bit, 周五 bit, 周六 bit, 周日 bit, 服务人员 varchar(20) NULL, 服务地址 varchar(60) NULL, 服务项目 varchar(40) NULL, 工时 float NULL);
Create Table 钟点服务统计 (ID int IDENTITY(1,1) PRIMARY KEY, 服务员姓名 varchar(20) NULL, 年份 integer NULL, 月份 integer NULL, 工时 float NULL, 服务日期 DateTime NULL, 服务时间 varchar(20) NULL, 服务对象姓名 varchar(20) NULL, 服务项目 varchar(40) NULL);
Create Table 钟点服务按月统计 (ID int IDENTITY(1,1) PRIMARY KEY, 服务员姓名 varchar(20) NULL, 年份 integer NULL, 月份 integer NULL, 工时 float NULL, 服务日期 DateTime NULL, 服务时间 varchar(20) NULL, 服务对象姓名 varchar(20) NULL, 服务项目 varchar(40) NULL);
)";

// Each order tests one boundary of its dates, and the words after the first blank of 姓名 say which.
// Some dates carry a time of day, such as 甲 from 09:00 on 14 December, so comparing with midnight
// alone would drop the first day. The weekdays are stored as -1 for set and 0 for not set.
inline const char* ServiceOrders = R"(
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务项目, 工时) values ('甲 starts Monday 09:00', #2026-12-14 09:00:00#, #2027-06-30#, '09:00', -1, 0, 0, 0, 0, 0, 0, '王姐', '保洁', 2);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务项目, 工时) values ('乙 ends Monday', #2026-01-01#, #2026-12-14#, '14:00', -1, 0, 0, 0, 0, 0, 0, '王姐', '做饭', 1.5);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务项目, 工时) values ('丙 Tuesdays', #2026-01-01#, #2027-12-31#, '10:00', 0, -1, 0, 0, 0, 0, 0, '李姐', '陪护', 3);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务项目, 工时) values ('丁 starts 31 Dec 09:00', #2026-12-31 09:00:00#, #2027-12-31#, '09:00', -1, -1, -1, -1, -1, -1, -1, '李姐', '保洁', 1);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务项目, 工时) values ('戊 ends 1 Dec', #2026-01-01#, #2026-12-01#, '08:00', -1, -1, -1, -1, -1, -1, -1, '张姐', '保洁', 1);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务项目, 工时) values ('己 ends 30 Nov 23:00', #2026-01-01#, #2026-11-30 23:00:00#, '08:00', -1, -1, -1, -1, -1, -1, -1, '张姐', '保洁', 1);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务项目, 工时) values ('庚 starts 1 Jan', #2027-01-01#, #2027-12-31#, '08:00', -1, -1, -1, -1, -1, -1, -1, '张姐', '保洁', 1);
)";
