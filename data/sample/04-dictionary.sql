-- Field dictionary of the sample applications: captions, types, value lists, required and unique
-- fields, display formats.
-- The dictionary table gets the one column that new libraries lack and the upgrade of the system
-- tables adds, so that the sample library is at the current version.
alter table usys_dict add EventField char(255) null;
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull, isUnique, AutoAdd) values ('编号', '字符', 10, '编号', '人员档案', true, true, true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull) values ('姓名', '字符', 20, '姓名', '人员档案', true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine, DefaultValue) values ('性别', '字符', 2, '性别', '人员档案', '男
女', 1, '男');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat) values ('出生日期', '日期', 8, '出生日期', '人员档案', 'yyyy-mm-dd');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('身份证号', '字符', 18, '身份证号', '人员档案');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine) values ('部门', '字符', 20, '部门', '人员档案', '办公室
设备科
人事科', 1);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('职务', '字符', 20, '职务', '人员档案');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('电话', '字符', 20, '联系电话', '人员档案');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('照片', '图片', 0, '照片', '人员档案');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('备注', '备注', 0, '备注', '人员档案');

insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull) values ('姓名', '字符', 20, '姓名', '通讯录', true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine) values ('部门', '字符', 20, '部门', '通讯录', '办公室
设备科
人事科', 1);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('办公电话', '字符', 20, '办公电话', '通讯录');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('手机', '字符', 20, '手机', '通讯录');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('电子邮件', '字符', 50, '电子邮件', '通讯录');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('地址', '字符', 100, '地址', '通讯录');

insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull, isUnique) values ('编号', '字符', 20, '设备编号', '设备管理', true, true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull) values ('设备名称', '字符', 40, '设备名称', '设备管理', true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('型号', '字符', 40, '规格型号', '设备管理');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine) values ('部门', '字符', 20, '使用部门', '设备管理', '办公室
设备科
人事科', 1);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat) values ('购置日期', '日期', 8, '购置日期', '设备管理', 'yyyy-mm-dd');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat, CountFlag, fvtSum) values ('价格', '货币', 8, '单价', '设备管理', '###,###,##0.00', false, true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, CountFlag, fvtSum, Minvalue, Maxvalue) values ('数量', '整数', 4, '数量', '设备管理', false, true, 0, 9999);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine, DefaultValue, CountFlag) values ('使用情况', '字符', 10, '使用情况', '设备管理', '在用
维修
闲置
报废', 1, '在用', true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('备注', '备注', 0, '备注', '设备管理');
