-- Hourly home service: the orders (钟点服务) of three workers for December 2026 and the two
-- result tables that "钟点工统计" fills, and a directory "钟点服务" in the navigator with the
-- built-in tools "钟点工统计" (workload statistics) and "派工单查询" (the orders due on a day).
-- Names, addresses and orders are made up.
Create Table 钟点服务 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20) NULL, 服务生效日期 DateTime NULL, 服务失效日期 DateTime NULL, 服务时间 varchar(20) NULL, 周一 bit NULL, 周二 bit NULL, 周三 bit NULL, 周四 bit NULL, 周五 bit NULL, 周六 bit NULL, 周日 bit NULL, 服务人员 varchar(20) NULL, 服务地址 varchar(60) NULL, 服务项目 varchar(40) NULL, 工时 float NULL);
Create Table 钟点服务统计 (ID int IDENTITY(1,1) PRIMARY KEY, 服务员姓名 varchar(20) NULL, 年份 integer NULL, 月份 integer NULL, 工时 float NULL, 服务日期 DateTime NULL, 服务时间 varchar(20) NULL, 服务对象姓名 varchar(20) NULL, 服务项目 varchar(40) NULL);
Create Table 钟点服务按月统计 (ID int IDENTITY(1,1) PRIMARY KEY, 服务员姓名 varchar(20) NULL, 年份 integer NULL, 月份 integer NULL, 工时 float NULL, 服务日期 DateTime NULL, 服务时间 varchar(20) NULL, 服务对象姓名 varchar(20) NULL, 服务项目 varchar(40) NULL);

-- 王秀兰: two long-running orders and one from 10 December, 09:00.
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('刘奶奶', #2026-03-01#, #2027-02-28#, '08:30', true, false, true, false, true, false, false, '王秀兰', '幸福路12号3单元201', '保洁', 2);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('陈先生', #2026-09-01#, #2027-08-31#, '14:00', false, true, false, true, false, false, false, '王秀兰', '花园小区8栋1202', '做饭', 1.5);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('孙阿姨', #2026-12-10 09:00:00#, #2027-06-09#, '09:00', false, false, false, false, false, true, false, '王秀兰', '东风街45号', '擦窗', 3);
-- 李桂芝: an order that ends on 20 December, one every day, one starting on the last day.
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('周老师', #2026-06-21#, #2026-12-20#, '16:00', true, false, false, true, false, false, false, '李桂芝', '学院路7号教工楼', '照看小孩', 2.5);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('赵大爷', #2026-11-15#, #2027-05-14#, '10:00', true, true, true, true, true, true, true, '李桂芝', '光明巷3号', '陪护老人', 1);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('吴女士', #2026-12-31 09:00:00#, #2027-12-30#, '15:00', false, false, false, true, false, false, true, '李桂芝', '新华大街101号', '保洁', 2);
-- 张玉梅: weekend orders, one of half an hour, and one that ended in November.
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('郑先生', #2026-10-01#, #2027-03-31#, '18:00', false, false, false, false, false, true, true, '张玉梅', '滨河小区2栋603', '做饭', 2);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('钱奶奶', #2026-12-01#, #2027-11-30#, '07:30', true, true, true, true, true, false, false, '张玉梅', '幸福路12号1单元102', '送餐', 0.5);
insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 服务时间, 周一, 周二, 周三, 周四, 周五, 周六, 周日, 服务人员, 服务地址, 服务项目, 工时) values ('冯女士', #2026-05-01#, #2026-11-30#, '13:00', false, false, true, false, false, false, false, '张玉梅', '南湖路88号', '保洁', 2);

-- The navigator's directory with the two tools (Flag "3": a built-in tool opened by its title).
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('0', '150', '钟点服务', '', '', 15, 'admin', false, 0, 'admin', #2026-12-01#, '钟点工派工与工作量统计', 0);
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('150', '151', '钟点工统计', '', '3', 1, 'admin', true, 0, 'admin', #2026-12-01#, '按月统计钟点工的工作量', 2);
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('150', '152', '派工单查询', '', '3', 2, 'admin', true, 0, 'admin', #2026-12-01#, '查询某一天的派工单', 2);
