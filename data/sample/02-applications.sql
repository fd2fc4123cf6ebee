-- The application registry: two directories with a table-window application each, a record-form
-- application and a web address.
alter table usys_system add GroupField char(50) null;
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('0', '1', '人事管理', '', '', 1, 'admin', false, 0, 'admin', #2018-01-01#, '人事信息', 0);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('1', '2', '人员档案', '人员档案', ' * ', '1', 1, 'admin', true, 0, 'admin', #2018-01-01#, '人员基本信息', '全部人员', '部门', 3);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('1', '3', '通讯录', '通讯录', ' * ', '0', 2, 'admin', true, 0, 'admin', #2018-01-01#, '单位通讯录', '全部', '部门', 1);
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('0', '4', '装备管理', '', '', 2, 'admin', false, 0, 'admin', #2018-01-01#, '装备信息', 0);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('4', '5', '设备管理', '设备管理', ' * ', '1', 1, 'admin', true, 0, 'admin', #2018-01-01#, '设备台账', '全部设备', '使用情况', 3);
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, ExeFileName, CreatePerson, CreateDate, Description, IconIndex) values ('4', '6', '单位网站', '', '2', 2, 'admin', true, 0, 'http://localhost/', 'admin', #2018-01-01#, '单位网站首页', 8);
insert into USYS_SETUP (title) values ('泽尔装备管理系统2018');
