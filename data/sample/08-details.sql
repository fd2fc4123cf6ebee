-- A detail table of 人员档案: the family members of a person, linked by 编号, shown on the page
-- "家庭成员" below the table window's grid and in the record form.
Create Table 家庭成员 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10) NULL, 称谓 varchar(10) NULL, 姓名 varchar(20) NULL, 出生日期 DateTime NULL, 工作单位 varchar(50) NULL, 电话 varchar(20) NULL);
insert into 家庭成员 (编号, 称谓, 姓名, 出生日期, 工作单位, 电话) values ('0001', '妻子', '刘芳', #1970-03-21#, '市第一中学', '13601010001');
insert into 家庭成员 (编号, 称谓, 姓名, 出生日期, 工作单位, 电话) values ('0001', '儿子', '王磊', #1995-08-02#, '北京大学', '13601010002');
insert into 家庭成员 (编号, 称谓, 姓名, 出生日期, 工作单位, 电话) values ('0002', '丈夫', '周明', #1973-12-15#, '市人民医院', '13701010003');
insert into 家庭成员 (编号, 称谓, 姓名, 出生日期, 工作单位, 电话) values ('0002', '女儿', '周婷', #2001-06-30#, '第二实验小学', '');
insert into 家庭成员 (编号, 称谓, 姓名, 出生日期, 工作单位, 电话) values ('0003', '父亲', '张德胜', #1955-01-10#, '退休', '13801010004');
insert into 家庭成员 (编号, 称谓, 姓名, 出生日期, 工作单位, 电话) values ('0003', '母亲', '孙桂兰', #1957-04-22#, '退休', '');
insert into 家庭成员 (编号, 称谓, 姓名, 出生日期, 工作单位, 电话) values ('0005', '妻子', '吴静', #1988-10-05#, '市图书馆', '13901010005');

insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('编号', '字符', 10, '编号', '家庭成员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine) values ('称谓', '字符', 10, '称谓', '家庭成员', '父亲
母亲
妻子
丈夫
儿子
女儿', 1);
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('姓名', '字符', 20, '姓名', '家庭成员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat) values ('出生日期', '日期', 8, '出生日期', '家庭成员', 'yyyy-mm-dd');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('工作单位', '字符', 50, '工作单位', '家庭成员');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('电话', '字符', 20, '联系电话', '家庭成员');

insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1, MField2, DField2, sFilter) select ID, 1, '家庭成员', '家庭成员', '编号', '编号', '', '', '' from usys_system where AppTitle = '人员档案';
