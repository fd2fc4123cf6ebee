-- 设备登记: a record-form application on two pages, with a stored layout that uses every kind of
-- control: edits, a combo box (value list), a radio group, a check box, a memo, a picture field,
-- an attachment field with its "kzm" companion, a second picture field, user labels on both pages,
-- a line, a shape and a calculated field. Entering a record: 编号 is numbered automatically and
-- unique, 设备名称 is required, 购置日期 and 登记星期 take today's date and weekday, 供应商 is
-- looked up in the table 供应商 (with "更多选择..."), fills 联系人 and 电话 and refills 产地 from
-- the supplier's 地址, and 金额 is computed from 单价 and 数量. Its repairs are the detail
-- 维修记录.
Create Table 设备登记 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(20) NULL, 设备名称 varchar(40) NULL, 类别 varchar(20) NULL, 状态 varchar(10) NULL, 在用 bit NULL, 单价 Currency NULL, 数量 integer NULL, 说明 Text NULL, 照片 Image NULL, 说明书 Image NULL, 说明书kzm varchar(10) NULL, 档案 Image NULL, 购置日期 DateTime NULL, 登记星期 varchar(10) NULL, 供应商 varchar(40) NULL, 联系人 varchar(20) NULL, 电话 varchar(20) NULL, 产地 varchar(20) NULL, 金额 Currency NULL, 二维码 Image NULL);
Create Table 供应商 (ID int IDENTITY(1,1) PRIMARY KEY, 供应商 varchar(40) NULL, 联系人 varchar(20) NULL, 电话 varchar(20) NULL, 地址 varchar(20) NULL, 部门 varchar(16) NULL);
insert into 供应商 (供应商, 联系人, 电话, 地址, 部门) values ('沈阳机床厂', '王东', '024-25190000', '沈阳', '泽尔科技');
insert into 供应商 (供应商, 联系人, 电话, 地址, 部门) values ('大连机床集团', '李海', '0411-86620000', '大连', '泽尔科技');
insert into 供应商 (供应商, 联系人, 电话, 地址, 部门) values ('联想电脑', '赵想', '010-58868000', '北京', '泽尔科技');
insert into 供应商 (供应商, 联系人, 电话, 地址, 部门) values ('杭叉集团', '孙杭', '0571-88926000', '杭州', '泽尔科技');
insert into 供应商 (供应商, 联系人, 电话, 地址, 部门) values ('合力叉车', '周合', '0551-63689000', '合肥', '泽尔科技');
Create Table 维修记录 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(20) NULL, 维修日期 DateTime NULL, 维修内容 varchar(100) NULL, 费用 Currency NULL, 维修人 varchar(20) NULL);
insert into 维修记录 (编号, 维修日期, 维修内容, 费用, 维修人) values ('DJ-001', #2018-03-12#, '更换主轴轴承', 3200.00, '刘工');
insert into 维修记录 (编号, 维修日期, 维修内容, 费用, 维修人) values ('DJ-001', #2019-07-02#, '数控系统升级', 12800.00, '厂家');
insert into 维修记录 (编号, 维修日期, 维修内容, 费用, 维修人) values ('DJ-003', #2018-11-20#, '更换液压泵', 2100.00, '刘工');
insert into 设备登记 (编号, 设备名称, 类别, 状态, 在用, 单价, 数量, 说明, 购置日期, 供应商, 联系人, 电话, 产地, 金额) values ('DJ-001', '数控车床', '机床', '完好', true, 185000.00, 1, '一号车间', #2017-05-08#, '沈阳机床厂', '王东', '024-25190000', '沈阳', 185000.00);
insert into 设备登记 (编号, 设备名称, 类别, 状态, 在用, 单价, 数量, 说明, 购置日期, 供应商, 联系人, 电话, 产地, 金额) values ('DJ-002', '台式计算机', '办公设备', '完好', true, 4999.00, 3, '办公室', #2019-09-16#, '联想电脑', '赵想', '010-58868000', '北京', 14997.00);
insert into 设备登记 (编号, 设备名称, 类别, 状态, 在用, 单价, 数量, 说明, 购置日期, 供应商, 联系人, 电话, 产地, 金额) values ('DJ-003', '叉车', '运输设备', '待修', false, 68000.00, 2, '仓库', #2016-04-01#, '杭叉集团', '孙杭', '0571-88926000', '杭州', 136000.00);

insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex, PageCount, PageField, PageCaption, FormData) values ('4', '7', '设备登记', '设备登记', ' * ', '0', 3, 'admin', true, 0, 'admin', #2018-01-01#, '设备登记表', 1, 2, '说明', '基本情况
资料', '[设备登记-0]
Formwidth=760
FormHeight=560
FormLeft=120
Formtop=80
UserDefineLabel1=设备资料
UserDefineLabel1_Font=8388608|-21|宋体|0|96|16|ynnn
UserDefineLabel1_Left=20
UserDefineLabel1_Top=14
UserDefineLabel1_Width=200
UserDefineLabel1_Height=24
BevelLine1_Style=0
BevelLine1_Left=20
BevelLine1_Top=46
BevelLine1_Width=560
BevelLine1_Height=2
DBEdit0_Left=120
DBEdit0_Top=60
DBEdit0_Width=180
DBEdit0_Height=24
DBEdit1_Left=120
DBEdit1_Top=96
DBEdit1_Width=260
DBEdit1_Height=24
DBEdit2_Left=120
DBEdit2_Top=132
DBEdit2_Width=180
DBEdit2_Height=24
DBEdit3_Left=120
DBEdit3_Top=168
DBEdit3_Width=260
DBEdit3_Height=40
DBCheckBox5=在用
DBEdit4_Left=120
DBEdit4_Top=222
DBEdit4_Width=14
DBEdit4_Height=17
DBEdit5_Left=120
DBEdit5_Top=252
DBEdit5_Width=120
DBEdit5_Height=24
DBEdit6_Left=120
DBEdit6_Top=288
DBEdit6_Width=120
DBEdit6_Height=24
UserDefineLabel2=金额:
UserDefineLabel2_Left=280
UserDefineLabel2_Top=291
UserDefineLabel2_Width=48
UserDefineLabel2_Height=21
CalcField0_BackColor=15794175
CalcField0_BorderStyle=1
CalcField0_Left=330
CalcField0_Top=288
CalcField0_Width=120
CalcField0_Height=24
ImageIDCount1=0
PanelLine1=1
NewLabel1=2
AviCount1=0
CalcCount1=1
ShapeLine1=0
BackgroundColor1=-16777201
DBEdit7_Left=120
DBEdit7_Top=20
DBEdit7_Width=260
DBEdit7_Height=100
DBImage0_Left=500
DBImage0_Top=20
DBImage0_Width=151
DBImage0_Height=150
DBEdit9_Left=120
DBEdit9_Top=140
DBEdit9_Width=260
DBEdit9_Height=24
DBImage1_Left=500
DBImage1_Top=190
DBImage1_Width=151
DBImage1_Height=120
DBEdit11_Left=120
DBEdit11_Top=236
DBEdit11_Width=120
DBEdit11_Height=24
DBEdit12_Left=360
DBEdit12_Top=236
DBEdit12_Width=80
DBEdit12_Height=24
DBEdit13_Left=120
DBEdit13_Top=268
DBEdit13_Width=260
DBEdit13_Height=24
DBEdit14_Left=120
DBEdit14_Top=300
DBEdit14_Width=120
DBEdit14_Height=24
DBEdit15_Left=360
DBEdit15_Top=300
DBEdit15_Width=130
DBEdit15_Height=24
DBEdit16_Left=120
DBEdit16_Top=332
DBEdit16_Width=120
DBEdit16_Height=24
DBEdit17_Left=360
DBEdit17_Top=332
DBEdit17_Width=120
DBEdit17_Height=24
UserDefineLabel3=请填写设备的说明和资料。
UserDefineLabel3_Left=120
UserDefineLabel3_Top=190
UserDefineLabel3_Width=260
UserDefineLabel3_Height=21
ShapeLine1_Style=0
ShapeLine1_Left=120
ShapeLine1_Top=216
ShapeLine1_Width=260
ShapeLine1_Height=3
ShapeLine1_Color=32768
ImageIDCount2=0
PanelLine2=0
NewLabel2=1
AviCount2=0
CalcCount2=0
ShapeLine2=1
BackgroundColor2=-16777201
ImageIDCount=0
PanelLine=1
ShapeLine=1
NewLabel=3
AviCount=0
MasterDetail=
SecondTable=
[CalcField]
CalcFieldCount=1
CalcField0=金额:单价*数量
FieldList= * 
[TitlePanel]
');

insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull, AutoAdd, isUnique) values ('编号', '字符', 20, '设备编号', '设备登记', true, true, true);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsNull) values ('设备名称', '字符', 40, '设备名称', '设备登记', true);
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
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('说明书', '大对象', 0, '说明书', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('档案', 'OLE对象', 0, '档案', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, defaultValue, DisplayFormat) values ('购置日期', '日期', 8, '购置日期', '设备登记', 'DATE', 'yyyy-mm-dd');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, defaultValue) values ('登记星期', '字符', 10, '星期', '设备登记', 'WEEK');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, IsDefine, FromTable, FromFieldName, ChooseGrid, ChildField, RField) values ('供应商', '字符', 40, '供应商', '设备登记', 0, '供应商', '供应商', true, '地址', '产地');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('联系人', '字符', 20, '联系人', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('电话', '字符', 20, '电话', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('产地', '字符', 20, '产地', '设备登记');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, defaultValue) values ('金额', '货币', 8, '金额', '设备登记', '单价*数量');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('编号', '字符', 20, '设备编号', '维修记录');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat) values ('维修日期', '日期', 8, '维修日期', '维修记录', 'yyyy-mm-dd');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('维修内容', '字符', 100, '维修内容', '维修记录');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('费用', '货币', 8, '费用', '维修记录');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('维修人', '字符', 20, '维修人', '维修记录');
insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1, MField2, DField2, sFilter) select ID, 1, '维修记录', '维修记录', '编号', '编号', '', '', '' from usys_system where AppTitle = '设备登记';
