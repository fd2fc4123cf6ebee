-- 设备登记: a record-form application on two pages, with a stored layout that uses every kind of
-- control: edits, a combo box (value list), a radio group, a check box, a memo, a picture field,
-- an attachment field with its "kzm" companion, a binary object, a user label on page 2 and a
-- calculated field.
Create Table 设备登记 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(20) NULL, 设备名称 varchar(40) NULL, 类别 varchar(20) NULL, 状态 varchar(10) NULL, 在用 bit NULL, 单价 Currency NULL, 数量 integer NULL, 说明 Text NULL, 照片 Image NULL, 说明书 varchar(200) NULL, 说明书kzm varchar(10) NULL, 档案 Image NULL);
insert into 设备登记 (编号, 设备名称, 类别, 状态, 在用, 单价, 数量, 说明) values ('DJ-001', '数控车床', '机床', '完好', true, 185000.00, 1, '一号车间');
insert into 设备登记 (编号, 设备名称, 类别, 状态, 在用, 单价, 数量, 说明) values ('DJ-002', '台式计算机', '办公设备', '完好', true, 4999.00, 3, '办公室');
insert into 设备登记 (编号, 设备名称, 类别, 状态, 在用, 单价, 数量, 说明) values ('DJ-003', '叉车', '运输设备', '待修', false, 68000.00, 2, '仓库');

insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex, PageCount, PageField, PageCaption, FormData) values ('4', '7', '设备登记', '设备登记', ' * ', '0', 3, 'admin', true, 0, 'admin', #2018-01-01#, '设备登记表', 2, 2, '说明', '基本情况
资料', '[设备登记-0]
DynaLabel1=编号
DBEdit1_Left=100
DBEdit1_Top=20
DBEdit1_Width=180
DBEdit1_Height=24
DynaLabel2=设备名称
DBEdit2_Left=100
DBEdit2_Top=56
DBEdit2_Width=260
DBEdit2_Height=24
DBEdit3_Left=100
DBEdit3_Top=92
DBEdit3_Width=180
DBEdit3_Height=24
DBEdit4_Left=100
DBEdit4_Top=128
DBEdit4_Width=260
DBEdit4_Height=40
DBCheckBox5=在用
DBEdit5_Left=100
DBEdit5_Top=180
DBEdit5_Width=120
DBEdit5_Height=24
DBEdit6_Left=100
DBEdit6_Top=216
DBEdit6_Width=120
DBEdit6_Height=24
DBEdit7_Left=100
DBEdit7_Top=252
DBEdit7_Width=120
DBEdit7_Height=24
CalcField0_Left=330
CalcField0_Top=252
CalcField0_Width=120
CalcField0_Height=24
ImageIDCount1=0
PanelLine1=0
NewLabel1=0
AviCount1=0
CalcCount1=1
ShapeLine1=0
BackgroundColor1=-16777201
UserDefineLabel1=设备资料
UserDefineLabel1_Left=20
UserDefineLabel1_Top=10
UserDefineLabel1_Width=120
UserDefineLabel1_Height=21
DBEdit8_Left=100
DBEdit8_Top=40
DBEdit8_Width=300
DBEdit8_Height=80
DBImage0_Left=420
DBImage0_Top=40
DBImage0_Width=151
DBImage0_Height=150
DBEdit10_Left=100
DBEdit10_Top=140
DBEdit10_Width=300
DBEdit10_Height=24
DBEdit12_Left=100
DBEdit12_Top=180
DBEdit12_Width=151
DBEdit12_Height=100
ImageIDCount2=0
PanelLine2=0
NewLabel2=1
AviCount2=0
CalcCount2=0
ShapeLine2=0
BackgroundColor2=-16777201
ImageIDCount=0
PanelLine=0
ShapeLine=0
NewLabel=1
AviCount=0
MasterDetail=
SecondTable=
[CalcField]
CalcFieldCount=1
CalcField0=金额:单价*数量
FieldList= * 
[TitlePanel]
');

insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull) values ('编号', '字符', 20, '设备编号', '设备登记', true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('设备名称', '字符', 40, '设备名称', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine) values ('类别', '字符', 20, '类别', '设备登记', '机床
办公设备
运输设备', 1);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine, Radio) values ('状态', '字符', 10, '状态', '设备登记', '完好
待修
报废', 1, true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('在用', '逻辑', 1, '在用', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('单价', '货币', 8, '单价', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('数量', '整数', 4, '数量', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('说明', '备注', 0, '说明', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('照片', '图片', 0, '照片', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DocFile) values ('说明书', '字符', 200, '说明书', '设备登记', true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('档案', 'OLE对象', 0, '档案', '设备登记');
