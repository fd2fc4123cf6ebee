-- The users' own tables with some records.
Create Table 人员档案 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10) NULL, 姓名 varchar(20) NULL, 性别 varchar(2) NULL, 出生日期 DateTime NULL, 身份证号 varchar(18) NULL, 部门 varchar(20) NULL, 职务 varchar(20) NULL, 电话 varchar(20) NULL, 照片 image NULL, 备注 Text NULL);
insert into 人员档案 (编号, 姓名, 性别, 出生日期, 部门, 职务, 电话, 备注) values ('0001', '王建国', '男', #1968-05-12#, '办公室', '主任', '010-62345678', '');
insert into 人员档案 (编号, 姓名, 性别, 出生日期, 部门, 职务, 电话, 备注) values ('0002', '李秀英', '女', #1975-11-03#, '人事科', '科长', '010-62345679', '');
insert into 人员档案 (编号, 姓名, 性别, 出生日期, 部门, 职务, 电话, 备注) values ('0003', '张三', '男', #1982-02-28#, '设备科', '工程师', '13800138000', '负责设备维护');
insert into 人员档案 (编号, 姓名, 性别, 出生日期, 部门, 职务, 电话, 备注) values ('0004', '赵敏', '女', #1990-07-19#, '设备科', '技术员', '13900139000', '');
insert into 人员档案 (编号, 姓名, 性别, 出生日期, 部门, 职务, 电话, 备注) values ('0005', '陈晓东', '男', #1986-09-09#, '办公室', '秘书', '010-62345680', '');

Create Table 通讯录 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20) NULL, 部门 varchar(20) NULL, 办公电话 varchar(20) NULL, 手机 varchar(20) NULL, 电子邮件 varchar(50) NULL, 地址 varchar(100) NULL);
insert into 通讯录 (姓名, 部门, 办公电话, 手机, 电子邮件, 地址) values ('王建国', '办公室', '010-62345678', '13600136000', 'wangjg@example.com', '北京市海淀区');
insert into 通讯录 (姓名, 部门, 办公电话, 手机, 电子邮件, 地址) values ('李秀英', '人事科', '010-62345679', '13700137000', 'lixy@example.com', '北京市朝阳区');
insert into 通讯录 (姓名, 部门, 办公电话, 手机, 电子邮件, 地址) values ('张三', '设备科', '010-62345681', '13800138000', 'zhangsan@example.com', '北京市西城区');

Create Table 设备管理 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(20) NULL, 设备名称 varchar(40) NULL, 型号 varchar(40) NULL, 部门 varchar(20) NULL, 购置日期 DateTime NULL, 价格 Currency NULL, 数量 integer NULL, 使用情况 varchar(10) NULL, 备注 Text NULL);
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2018-001', '台式计算机', '联想启天M4600', '办公室', #2018-03-15#, 4999.00, 2, '在用', '');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2018-002', '激光打印机', '惠普M1136', '办公室', #2018-03-15#, 1299.00, 1, '在用', '');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2018-003', '示波器', '普源DS1102', '设备科', #2018-06-20#, 3580.50, 3, '维修', '一台屏幕故障');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2018-004', '投影仪', '爱普生CB-X05', '人事科', #2018-09-01#, 2899.00, 1, '在用', '');
insert into 设备管理 (编号, 设备名称, 型号, 部门, 购置日期, 价格, 数量, 使用情况, 备注) values ('SB-2019-001', '万用表', '优利德UT61E', '设备科', #2019-01-10#, 458.00, 5, '闲置', '');
