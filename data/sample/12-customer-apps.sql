-- The customer applications with fixed names, in the navigator directory "客户应用" (child 10;
-- its applications are children 11 to 19): gift issues with their detail and stock, the retiree
-- register with its change log and its archive of the deceased, case reporting and its pass-on
-- view, party applicants, visits with their revisits and handling, and contracts with their fees.
-- Every application is shared like 人员档案, so that the users of every level can open and edit
-- it without a row in usys_displist. The two archive tables open as table windows, the others as
-- record forms. All people here are invented.
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('0', '10', '客户应用', '', '', 3, 'admin', false, 0, 'admin', #2024-06-01#, '客户定制的应用', 0);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '11', '礼品领用登记', '出库主表', ' * ', '0', 1, 'admin', true, 0, 'admin', #2024-06-01#, '礼品出库单及其明细', '全部出库单', '部门', 1);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '12', '退休在册人员', '退休在册人员', ' * ', '0', 2, 'admin', true, 0, 'admin', #2024-06-01#, '在册退休人员的登记卡片', '全部退休人员', '管理部门', 1);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '13', '异动情况', '异动情况', ' * ', '1', 3, 'admin', true, 0, 'admin', #2024-06-01#, '退休人员信息变更和死亡的记录', '全部异动', '异动类型', 3);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '14', '死亡人员', '死亡人员', ' * ', '1', 4, 'admin', true, 0, 'admin', #2024-06-01#, '已故退休人员的档案', '全部人员', '管理部门', 3);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '15', '信息上报', '信息上报', ' * ', '0', 5, 'admin', true, 0, 'admin', #2024-06-01#, '案件信息的登记和上报', '全部案件', '上报单位', 1);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '16', '信息分类', '信息上报', ' * ', '0', 6, 'admin', true, 0, 'admin', #2024-06-01#, '上报案件的分类和下发', '全部案件', '上报单位', 1);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '17', '拟入党信息表', '拟入党信息表', ' * ', '0', 7, 'admin', true, 0, 'admin', #2024-06-01#, '入党申请人和预备党员', '全部人员', '部门', 1);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '18', '来访登记', '来访登记', ' * ', '0', 8, 'admin', true, 0, 'admin', #2024-06-01#, '来访案件、重访和办理过程', '全部案件', '是否完结', 1);
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('10', '19', '合同信息', '合同信息', ' * ', '0', 9, 'admin', true, 0, 'admin', #2024-06-01#, '监理合同及其收费', '全部合同', '签订日期', 1);

-- 礼品领用登记: a bill in 出库主表 whose 数量 and 合计 are the sums of 出库数量 and 金额 of its
-- rows in 出库明细 (the form recomputes them before posting); the gifts in stock.
Create Table 出库主表 (ID int IDENTITY(1,1) PRIMARY KEY, 出库单号 varchar(20) NULL, 领用人 varchar(20) NULL, 部门 varchar(20) NULL, 领用日期 DateTime NULL, 数量 Currency NULL, 合计 Currency NULL, 备注 varchar(100) NULL);
Create Table 出库明细 (ID int IDENTITY(1,1) PRIMARY KEY, 出库单号 varchar(20) NULL, 礼品名称 varchar(40) NULL, 出库数量 Currency NULL, 单价 Currency NULL, 金额 Currency NULL);
Create Table 可用库存信息 (ID int IDENTITY(1,1) PRIMARY KEY, 礼品名称 varchar(40) NULL, 库存总数 Currency NULL, 单位 varchar(10) NULL);
insert into 可用库存信息 (礼品名称, 库存总数, 单位) values ('茶叶', 20, '盒');
insert into 可用库存信息 (礼品名称, 库存总数, 单位) values ('笔记本', 50, '本');
insert into 可用库存信息 (礼品名称, 库存总数, 单位) values ('保温杯', 5, '个');
insert into 出库主表 (出库单号, 领用人, 部门, 领用日期, 数量, 合计, 备注) values ('20240506010001', '陈晓东', '办公室', #2024-05-06#, 12, 510, '接待来宾');
insert into 出库明细 (出库单号, 礼品名称, 出库数量, 单价, 金额) values ('20240506010001', '茶叶', 2, 180, 360);
insert into 出库明细 (出库单号, 礼品名称, 出库数量, 单价, 金额) values ('20240506010001', '笔记本', 10, 15, 150);
insert into 出库主表 (出库单号, 领用人, 部门, 领用日期, 数量, 合计, 备注) values ('20240520010001', '李秀英', '人事科', #2024-05-20#, 3, 255, '慰问退休职工');
insert into 出库明细 (出库单号, 礼品名称, 出库数量, 单价, 金额) values ('20240520010001', '保温杯', 3, 85, 255);
insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1, MField2, DField2, sFilter) select ID, 1, '出库明细', '出库明细', '出库单号', '出库单号', '', '', '' from usys_system where AppTitle = '礼品领用登记';

-- 退休在册人员, its change log 异动情况 and the archive 死亡人员 (a person moved there keeps his
-- columns). The identity numbers carry real region codes and the people's birth dates and sexes,
-- but every check digit is wrong on purpose: none can be a real person's number.
Create Table 退休在册人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20) NULL, 性别 varchar(2) NULL, 出生日期 DateTime NULL, 参保编号 varchar(20) NULL, 身份证号 varchar(18) NULL, 管理部门 varchar(30) NULL, 管理员 varchar(20) NULL, 联系电话 varchar(20) NULL, 家庭住址 varchar(60) NULL, 退休日期 DateTime NULL, 活动情况 Text NULL, 困难补助 Text NULL, 健康情况 Text NULL, 备注 varchar(100) NULL);
insert into 退休在册人员 (姓名, 性别, 出生日期, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 家庭住址, 退休日期, 活动情况, 困难补助, 健康情况, 备注) values ('刘德顺', '男', #1955-03-14#, 'TX2015-0031', '110108195503140310', '人事科', '李秀英', '010-62781234', '北京市海淀区学院路12号院3号楼', #2015-03-14#, '参加老年书法班', '', '高血压，病情稳定', '');
insert into 退休在册人员 (姓名, 性别, 出生日期, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 家庭住址, 退休日期, 活动情况, 困难补助, 健康情况, 备注) values ('孙玉珍', '女', #1962-08-02#, 'TX2012-0046', '110105196208020460', '人事科', '李秀英', '13911027645', '北京市朝阳区安慧里四区8号楼', #2012-08-02#, '社区合唱团成员', '2023年春节慰问金500元', '良好', '');
insert into 退休在册人员 (姓名, 性别, 出生日期, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 家庭住址, 退休日期, 活动情况, 困难补助, 健康情况, 备注) values ('周立明', '男', #1958-11-23#, 'TX2018-0017', '110102195811230170', '办公室', '陈晓东', '010-66152308', '北京市西城区德胜门外大街36号', #2018-11-23#, '', '', '良好', '原办公室副主任');
insert into 退休在册人员 (姓名, 性别, 出生日期, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 家庭住址, 退休日期, 活动情况, 困难补助, 健康情况, 备注) values ('郑桂芳', '女', #1964-01-09#, 'TX2014-0022', '110106196401090220', '人事科', '李秀英', '13601156732', '北京市丰台区方庄芳城园二区5号楼', #2014-01-09#, '参加重阳节登山活动', '住院困难补助2000元', '2022年膝关节手术，恢复中', '');
insert into 退休在册人员 (姓名, 性别, 出生日期, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 家庭住址, 退休日期, 活动情况, 困难补助, 健康情况, 备注) values ('何志强', '男', #1960-05-30#, 'TX2020-0053', '110101196005300530', '办公室', '陈晓东', '13801094417', '北京市东城区和平里七区15号楼', #2020-05-30#, '', '', '良好', '');

insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull) values ('姓名', '字符', 20, '姓名', '退休在册人员', true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine, DefaultValue) values ('性别', '字符', 2, '性别', '退休在册人员', '男
女', 1, '男');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat) values ('出生日期', '日期', 8, '出生日期', '退休在册人员', 'yyyy-mm-dd');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('参保编号', '字符', 20, '参保编号', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('身份证号', '字符', 18, '身份证号', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('管理部门', '字符', 30, '管理部门', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('管理员', '字符', 20, '管理员', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('联系电话', '字符', 20, '电话号码', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('家庭住址', '字符', 60, '住址', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat) values ('退休日期', '日期', 8, '退休日期', '退休在册人员', 'yyyy-mm-dd');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('活动情况', '备注', 0, '活动情况', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('困难补助', '备注', 0, '困难补助', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('健康情况', '备注', 0, '健康情况', '退休在册人员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('备注', '字符', 100, '备注', '退休在册人员');

Create Table 异动情况 (ID int IDENTITY(1,1) PRIMARY KEY, 管理部门 varchar(30) NULL, 管理员 varchar(20) NULL, 姓名 varchar(20) NULL, 参保编号 varchar(20) NULL, 身份证号 varchar(18) NULL, 异动类型 varchar(10) NULL, 变更字段 varchar(30) NULL, 变更前信息 varchar(255) NULL, 变更后信息 varchar(255) NULL, 异动时间 varchar(20) NULL);
insert into 异动情况 (管理部门, 管理员, 姓名, 参保编号, 身份证号, 异动类型, 变更字段, 变更前信息, 变更后信息, 异动时间) values ('人事科', '李秀英', '钱国华', 'TX2008-0035', '110108194802170350', '死亡', '', '在册', '2023-11-02死亡', '2023-11-08 10:20:35');

Create Table 死亡人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20) NULL, 性别 varchar(2) NULL, 出生日期 DateTime NULL, 参保编号 varchar(20) NULL, 身份证号 varchar(18) NULL, 管理部门 varchar(30) NULL, 管理员 varchar(20) NULL, 联系电话 varchar(20) NULL, 家庭住址 varchar(60) NULL, 退休日期 DateTime NULL, 活动情况 Text NULL, 困难补助 Text NULL, 健康情况 Text NULL, 备注 varchar(100) NULL, 死亡时间 DateTime NULL, 异动时间 varchar(20) NULL);
insert into 死亡人员 (姓名, 性别, 出生日期, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 家庭住址, 退休日期, 活动情况, 困难补助, 健康情况, 备注, 死亡时间, 异动时间) values ('钱国华', '男', #1948-02-17#, 'TX2008-0035', '110108194802170350', '人事科', '李秀英', '010-62553019', '北京市海淀区万寿路27号院', #2008-02-17#, '', '2023年丧葬补助', '', '家属已办理丧葬补助', #2023-11-02#, '2023-11-08 10:20:35');

-- 信息上报 and its pass-on view 信息分类 (one table): three cases, the first reported already.
Create Table 信息上报 (ID int IDENTITY(1,1) PRIMARY KEY, 案件编号 varchar(20) NULL, 标题 varchar(60) NULL, 内容 Text NULL, 上报单位 varchar(30) NULL, 登记日期 DateTime NULL, 上报日期 DateTime NULL, 下发日期 DateTime NULL);
insert into 信息上报 (案件编号, 标题, 内容, 上报单位, 登记日期, 上报日期) values ('SB0415001', '办公楼电梯故障', '办公楼二号电梯多次停在两层之间，需要维保单位检修。', '办公室', #2024-04-15#, #2024-04-16#);
insert into 信息上报 (案件编号, 标题, 内容, 上报单位, 登记日期) values ('SB0508001', '设备库房漏雨', '设备科库房屋顶漏雨，部分纸箱受潮，需要尽快修缮。', '设备科', #2024-05-08#);
insert into 信息上报 (案件编号, 标题, 内容, 上报单位, 登记日期) values ('SB0521001', '退休职工反映取暖费问题', '两名退休职工反映去年取暖费报销尚未到账。', '人事科', #2024-05-21#);

-- 拟入党信息表: three probationary members.
Create Table 拟入党信息表 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20) NULL, 性别 varchar(2) NULL, 出生日期 DateTime NULL, 部门 varchar(20) NULL, 申请日期 DateTime NULL, 状态 varchar(10) NULL);
insert into 拟入党信息表 (姓名, 性别, 出生日期, 部门, 申请日期, 状态) values ('赵敏', '女', #1990-07-19#, '设备科', #2022-03-10#, '预备');
insert into 拟入党信息表 (姓名, 性别, 出生日期, 部门, 申请日期, 状态) values ('陈晓东', '男', #1986-09-09#, '办公室', #2021-09-15#, '预备');
insert into 拟入党信息表 (姓名, 性别, 出生日期, 部门, 申请日期, 状态) values ('高思燕', '女', #1995-12-04#, '人事科', #2022-11-28#, '预备');

-- 来访登记 with its details 重访信息 and 案件办理过程, both linked by 案件编号. As the form
-- computes them: 总来访人次 is 来访人数 plus the 来访人次 of the revisits, 是否重访 is "是" with
-- more than one revisit, 是否完结 is "办理中" while a handling step is (or none exists), else
-- "已办结".
Create Table 来访登记 (ID int IDENTITY(1,1) PRIMARY KEY, 案件编号 varchar(20) NULL, 来访人 varchar(20) NULL, 来访日期 DateTime NULL, 来访人数 integer NULL, 总来访人次 integer NULL, 事由 varchar(100) NULL, 是否完结 varchar(10) NULL, 是否重访 varchar(4) NULL);
Create Table 重访信息 (ID int IDENTITY(1,1) PRIMARY KEY, 案件编号 varchar(20) NULL, 重访日期 DateTime NULL, 来访人次 integer NULL, 说明 varchar(100) NULL);
Create Table 案件办理过程 (ID int IDENTITY(1,1) PRIMARY KEY, 案件编号 varchar(20) NULL, 办理日期 DateTime NULL, 办理人 varchar(20) NULL, 办理情况 varchar(100) NULL, 是否完结 varchar(10) NULL);
insert into 来访登记 (案件编号, 来访人, 来访日期, 来访人数, 总来访人次, 事由, 是否完结, 是否重访) values ('LF0410001', '马春华', #2024-04-10#, 3, 8, '小区门前道路施工噪声扰民', '办理中', '是');
insert into 重访信息 (案件编号, 重访日期, 来访人次, 说明) values ('LF0410001', #2024-04-24#, 2, '询问处理进度');
insert into 重访信息 (案件编号, 重访日期, 来访人次, 说明) values ('LF0410001', #2024-05-13#, 3, '反映夜间仍在施工');
insert into 案件办理过程 (案件编号, 办理日期, 办理人, 办理情况, 是否完结) values ('LF0410001', #2024-04-11#, '王建国', '转施工单位，要求夜间停止施工', '已办结');
insert into 案件办理过程 (案件编号, 办理日期, 办理人, 办理情况, 是否完结) values ('LF0410001', #2024-05-14#, '王建国', '会同城管现场检查', '办理中');
insert into 来访登记 (案件编号, 来访人, 来访日期, 来访人数, 总来访人次, 事由, 是否完结, 是否重访) values ('LF0506001', '林德胜', #2024-05-06#, 1, 1, '咨询退休人员医疗报销手续', '已办结', '否');
insert into 案件办理过程 (案件编号, 办理日期, 办理人, 办理情况, 是否完结) values ('LF0506001', #2024-05-06#, '李秀英', '当场答复并发放办事指南', '已办结');
insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1, MField2, DField2, sFilter) select ID, 1, '重访信息', '重访信息', '案件编号', '案件编号', '', '', '' from usys_system where AppTitle = '来访登记';
insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1, MField2, DField2, sFilter) select ID, 2, '案件办理过程', '案件办理过程', '案件编号', '案件编号', '', '', '' from usys_system where AppTitle = '来访登记';

-- 合同信息 with its fees 合同收费: 合同金额 is 投资概算 × 监理费率 / 100, 完成收费比率 the fees
-- received as a percentage of 合同金额.
Create Table 合同信息 (ID int IDENTITY(1,1) PRIMARY KEY, 合同号 varchar(20) NULL, 合同名称 varchar(60) NULL, 投资概算 Currency NULL, 监理费率 float NULL, 合同金额 Currency NULL, 完成收费比率 float NULL, 签订日期 DateTime NULL);
Create Table 合同收费 (ID int IDENTITY(1,1) PRIMARY KEY, 合同号 varchar(20) NULL, 收费日期 DateTime NULL, 收费 Currency NULL);
insert into 合同信息 (合同号, 合同名称, 投资概算, 监理费率, 合同金额, 完成收费比率, 签订日期) values ('JL-2023-008', '城南污水处理厂扩建工程监理', 12000000, 2.5, 300000, 50, #2023-03-20#);
insert into 合同收费 (合同号, 收费日期, 收费) values ('JL-2023-008', #2023-06-30#, 100000);
insert into 合同收费 (合同号, 收费日期, 收费) values ('JL-2023-008', #2023-12-28#, 50000);
insert into 合同信息 (合同号, 合同名称, 投资概算, 监理费率, 合同金额, 完成收费比率, 签订日期) values ('JL-2024-003', '科技园区道路改造工程监理', 8600000, 3.2, 275200, 25, #2024-02-26#);
insert into 合同收费 (合同号, 收费日期, 收费) values ('JL-2024-003', #2024-04-30#, 68800);
insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1, MField2, DField2, sFilter) select ID, 1, '合同收费', '合同收费', '合同号', '合同号', '', '', '' from usys_system where AppTitle = '合同信息';
