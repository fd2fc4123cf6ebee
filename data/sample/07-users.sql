-- Users, departments and their traffic for the user windows: four users of the three levels
-- (admin, lisi, zhangsan, wangwu; every password empty) placed in the organisation tree, the
-- department list, three messages (one to everybody, two between lisi and zhangsan), online and
-- log rows, the department table 使用部门 that the organisation window rebuilds, and the tips.
update usys_users set ugroup = '办公室' where uid = 'admin';
insert into usys_users (uid, pwd, ulevel, ugroup, descrip, state, username, pid) values ('lisi', '', '1', '办公室', '管理用户', '正常', '李四', '101');
insert into usys_users (uid, pwd, ulevel, ugroup, descrip, state, username, pid) values ('wangwu', '', '2', '人事科', '普通用户', '正常', '王五', '103');
insert into usys_usergroup (GroupName) values ('办公室');
insert into usys_usergroup (GroupName) values ('设备科');
insert into usys_usergroup (GroupName) values ('人事科');

-- Messages: to everybody from admin (read by admin and lisi), from lisi to zhangsan (not yet
-- read), from zhangsan to lisi (read). A recipient list holds login ids padded to 16, each line
-- ending in CR LF.
insert into usys_inform (Title, Content, Editor, InformDate, ShareMemo) values ('系统启用通知', '新的管理平台今天启用，请各位用户登录后修改自己的密码。', 'admin', #2024-05-06 09:00:00#, null);
insert into usys_inform1 (ID, UserName, AlreadyRead) select max(ID), 'admin', true from usys_inform;
insert into usys_inform1 (ID, UserName, AlreadyRead) select max(ID), 'zhangsan', false from usys_inform;
insert into usys_inform1 (ID, UserName, AlreadyRead) select max(ID), 'lisi', true from usys_inform;
insert into usys_inform1 (ID, UserName, AlreadyRead) select max(ID), 'wangwu', false from usys_inform;
insert into usys_inform (Title, Content, Editor, InformDate, ShareMemo) values ('设备检查安排', '请于本周五前完成设备科全部设备的例行检查，并填写设备管理中的使用情况。', 'lisi', #2024-05-07 10:30:00#, 'zhangsan        ' & String(1, 13) & String(1, 10));
insert into usys_inform1 (ID, UserName, AlreadyRead) select max(ID), 'zhangsan        ', false from usys_inform;
insert into usys_inform (Title, Content, Editor, InformDate, ShareMemo) values ('检查已完成', '设备检查已经完成，两台打印机需要更换硒鼓。', 'zhangsan', #2024-05-10 16:20:00#, 'lisi            ' & String(1, 13) & String(1, 10));
insert into usys_inform1 (ID, UserName, AlreadyRead) select max(ID), 'lisi            ', true from usys_inform;

-- Who was online, and what the log recorded.
insert into usys_online (用户, 登录时间, 登录次数, 计算机名称, 在线情况, 最后一次在线时间) values ('admin', '2024-05-10 08:05:12', 12, 'office-pc', false, '2024-05-10 17:30:02');
insert into usys_online (用户, 登录时间, 登录次数, 计算机名称, 在线情况, 最后一次在线时间) values ('lisi', '2024-05-10 08:40:51', 5, 'lisi-pc', false, '2024-05-10 12:01:33');
insert into usys_online (用户, 登录时间, 登录次数, 计算机名称, 在线情况, 最后一次在线时间) values ('zhangsan', '2024-05-10 09:12:07', 3, 'shebei-pc', false, '2024-05-10 16:25:40');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('192.168.1.20', '进入', 'admin', #2024-05-10#, '08:05:12');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('人员档案', '进入', 'admin', #2024-05-10#, '08:06:40');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('人员档案', '退出', 'admin', #2024-05-10#, '08:21:03');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('192.168.1.31', '进入', 'lisi', #2024-05-10#, '08:40:51');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('通讯录', '进入', 'lisi', #2024-05-10#, '08:41:30');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('通讯录', '退出', 'lisi', #2024-05-10#, '08:49:02');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('192.168.1.45', '进入', 'zhangsan', #2024-05-10#, '09:12:07');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('设备管理', '进入', 'zhangsan', #2024-05-10#, '09:13:15');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('设备管理', '退出', 'zhangsan', #2024-05-10#, '10:02:44');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('设备管理', '进入', 'admin', #2024-05-10#, '15:40:18');
insert into usys_log (应用名称, 类型, 用户, 日期, 时间) values ('设备管理', '退出', 'admin', #2024-05-10#, '15:52:09');

-- The department table of the applications' department columns, as the organisation window
-- writes it: one row per department below the top.
Create Table 使用部门 (ID int IDENTITY(1,1) PRIMARY KEY, 部门 varchar(20) NULL, 二级部门 varchar(20) NULL, 三级部门 varchar(20) NULL);
insert into 使用部门 (部门, 二级部门) values ('泽尔科技', '办公室');
insert into 使用部门 (部门, 二级部门) values ('泽尔科技', '设备科');
insert into 使用部门 (部门, 二级部门) values ('泽尔科技', '人事科');

insert into usys_everyday (hints) values ('在组织机构中单击鼠标右键可以添加部门和用户，用鼠标拖动可以把用户放到其他部门。');
insert into usys_everyday (hints) values ('系统用户拥有全部权限；普通用户和管理用户要在“权限设置”中授权后才能使用各个应用。');
insert into usys_everyday (hints) values ('“信息发布”可以把消息发给全部用户，也可以只发给选中的用户或部门，还可以附带一个文件。');
insert into usys_everyday (hints) values ('在“操作日志”中单击左边的应用名称，可以只看这个应用的日志。');
