-- Organisation tree: the root row and three departments, the level column names, user departments.
Create Table usys_org (ID int IDENTITY(1,1) PRIMARY KEY, Parent char(10) NULL, child char(10) NULL, NAME char(16) NULL, orderid integer, bm char(8) NULL, bmid char(8) NULL);
insert into usys_org (Parent, child, NAME, orderid, bmid) values ('00', '1', '泽尔科技', 0, '01');
insert into usys_org (Parent, child, NAME, orderid, bmid) values ('1', '101', '办公室', 1, '02');
insert into usys_org (Parent, child, NAME, orderid, bmid) values ('1', '102', '设备科', 2, '03');
insert into usys_org (Parent, child, NAME, orderid, bmid) values ('1', '103', '人事科', 3, '04');
Create Table usys_orginfo (ID int IDENTITY(1,1) PRIMARY KEY, 字段名称 char(40) NULL);
insert into usys_orginfo (字段名称) values ('部门');
alter table usys_users add state char(4) null;
alter table usys_users add username char(20) null;
alter table usys_users add pid char(10) null;
update usys_users set pid = '1', state = '正常', username = '系统管理员' where uid = 'admin';
insert into usys_users (uid, pwd, ulevel, ugroup, descrip, state, username, pid) values ('zhangsan', '', '2', '设备科', '普通用户', '正常', '张三', '102');
