-- Records of 人员档案 to work with in the table window: a salary column with a sum footer, a
-- value list for 职务, a count footer on 姓名, and 300 generated people (编号 0006 to 0305, the
-- same every time: each value is computed from the number k).
alter table 人员档案 add 工资 Currency NULL;
update 人员档案 set 工资 = 6800 where 编号 = '0001';
update 人员档案 set 工资 = 5600 where 编号 = '0002';
update 人员档案 set 工资 = 5200 where 编号 = '0003';
update 人员档案 set 工资 = 4300 where 编号 = '0004';
update 人员档案 set 工资 = 3900 where 编号 = '0005';

insert into usys_dict (EField, Type, FieldSize, Cfield, TableName, DisplayFormat, Digit, fvtSum) values ('工资', '货币', 8, '月工资', '人员档案', '123,456,789', '2', true);
update usys_dict set Range = '主任
科长
副科长
科员
工程师
技术员
秘书', IsDefine = 1 where TableName = '人员档案' and EField = '职务';
update usys_dict set fvtCount = true where TableName = '人员档案' and EField = '姓名';

-- The numbers 0 to 999 from three digits; k = a*100 + b*10 + c.
Create Table 样本数字 (n integer);
insert into 样本数字 (n) values (0);
insert into 样本数字 (n) values (1);
insert into 样本数字 (n) values (2);
insert into 样本数字 (n) values (3);
insert into 样本数字 (n) values (4);
insert into 样本数字 (n) values (5);
insert into 样本数字 (n) values (6);
insert into 样本数字 (n) values (7);
insert into 样本数字 (n) values (8);
insert into 样本数字 (n) values (9);
insert into 人员档案 (编号, 姓名, 性别, 出生日期, 部门, 职务, 电话, 工资, 备注)
select format(a.n*100+b.n*10+c.n, '0000'),
       mid('王李张刘陈杨黄赵周吴徐孙马朱胡郭何高林罗', ((a.n*100+b.n*10+c.n) mod 20) + 1, 1)
         & mid('建秀晓丽志海文春国玉德家永金天红明伟立思', (a.n*7 + b.n*3 + c.n*7) mod 20 + 1, 1)
         & iif((a.n*100+b.n*10+c.n) mod 3 = 0, '', mid('华英东平强燕杰梅庆兰', (a.n*3 + b.n + c.n*3) mod 10 + 1, 1)),
       iif((a.n*100+b.n*10+c.n) mod 2 = 0, '女', '男'),
       dateadd('d', ((a.n*100+b.n*10+c.n) * 113) mod 14600, #1960-01-01#),
       iif((a.n*100+b.n*10+c.n) mod 3 = 0, '办公室', iif((a.n*100+b.n*10+c.n) mod 3 = 1, '设备科', '人事科')),
       trim(mid('主任 科长 副科长科员 工程师技术员秘书 ', ((a.n*100+b.n*10+c.n) mod 7) * 3 + 1, 3)),
       '138' & format(((a.n*100+b.n*10+c.n) * 7919) mod 100000000, '00000000'),
       2800 + (((a.n*100+b.n*10+c.n) * 37) mod 50) * 100,
       ''
from 样本数字 a, 样本数字 b, 样本数字 c
where a.n*100+b.n*10+c.n between 6 and 305;
drop table 样本数字;

-- An attachment field of 人员档案: the file's bytes in 简历, its extension in 简历kzm; the record form
-- shows it as an attachment line with the menu 插入文件/打开文件/删除文件.
alter table 人员档案 add 简历 Image NULL;
alter table 人员档案 add 简历kzm varchar(10) NULL;
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('简历', '大对象', 0, '简历', '人员档案');
insert into usys_dict (EField, Type, FieldSize, Cfield, TableName) values ('简历kzm', '字符', 10, '简历扩展名', '人员档案');
