-- Date reminders (事件提醒): dictionary rows flagged Event, each a tab of the reminder window that
-- opens after the login. 人员档案's 出生日期 reminds of birthdays (month and day only),
-- 设备管理's 购置日期 of the devices bought in the chosen period, and 人员档案's 部门 row gives the
-- list tab "在职人员列表" with every person (a name containing "列表" has no date condition).
update usys_dict set Event = true, EventName = '生日提醒', EventField = '编号,姓名,性别,出生日期,部门,电话' where TableName = '人员档案' and EField = '出生日期';
update usys_dict set Event = true, EventName = '设备购置提醒', EventField = '编号,设备名称,型号,部门,购置日期,数量,使用情况' where TableName = '设备管理' and EField = '购置日期';
update usys_dict set Event = true, EventName = '在职人员列表', EventField = '编号,姓名,性别,部门,职务,电话' where TableName = '人员档案' and EField = '部门';

-- Dates around the week of Monday 14 December 2026, so that the periods show rows then: birthdays
-- on 14 December (today), 18 December (this week), 24 December (next week), 6 January (next
-- month); 李秀英's stays in November (last month).
update 人员档案 set 出生日期 = #1968-12-14# where 编号 = '0001';
update 人员档案 set 出生日期 = #1990-12-18# where 编号 = '0004';
update 人员档案 set 出生日期 = #1986-12-24# where 编号 = '0005';
update 人员档案 set 出生日期 = #1982-01-06# where 编号 = '0003';
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2026-001', '笔记本电脑', '联想ThinkPad E14', '办公室', #2026-12-09#, 5699.00, 2, '在用', '');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2026-002', '复印机', '理光MP2014', '人事科', #2026-12-14#, 6800.00, 1, '在用', '');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2026-003', '碎纸机', '得力9906', '办公室', #2026-12-17 15:30#, 699.00, 1, '在用', '');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2026-004', '示波器', '普源DS1202', '设备科', #2026-12-20 23:00#, 4280.00, 1, '在用', '周日晚到货');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2026-005', '扫描仪', '富士通fi-7160', '设备科', #2026-12-23#, 5200.00, 1, '闲置', '');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2027-001', '服务器', '戴尔R750', '设备科', #2027-01-08#, 38000.00, 1, '闲置', '待安装');
