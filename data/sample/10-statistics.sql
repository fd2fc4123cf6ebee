-- Statistics of 人员档案: counts by 性别, 部门 and 学历, sums of 工资, and the age ranges of
-- 出生日期; a navigator entry "人员档案统计" that opens them. 设备登记 groups its records by 类别
-- and 购置日期 beside its record form.
alter table 人员档案 add 学历 varchar(10) NULL;
update 人员档案 set 学历 = iif(ID mod 5 = 0, '硕士', iif(ID mod 5 = 1, '本科', iif(ID mod 5 = 2, '大专', iif(ID mod 5 = 3, '本科', '高中')))) where ID mod 23 <> 0;
update 人员档案 set 学历 = '博士' where ID mod 41 = 0;
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, Range, IsDefine, CountFlag) values ('学历', '字符', 10, '学历', '人员档案', '博士
硕士
本科
大专
中专
高中', 1, true);
update usys_dict set CountFlag = true where TableName = '人员档案' and EField in ('性别', '部门', '工资');
update usys_dict set CountFlag = true, Range = '18-35岁
36-60岁
60岁以上' where TableName = '人员档案' and EField = '出生日期';

insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('1', '8', '人员档案统计', '人员档案', ' * ', '1', 3, 'admin', true, 0, 'admin', #2018-01-01#, '人员档案的统计图表', 5);

update usys_system set GroupText = '类别
购置日期' where AppTitle = '设备登记';
