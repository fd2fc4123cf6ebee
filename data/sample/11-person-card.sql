-- 人员卡片: the records of 人员档案 in a record form (no stored layout: the form lays out every
-- field), with its photo, the attachment 简历 and the detail 家庭成员 below the page.
insert into usys_system (Parent, child, AppTitle, FirstTable, FirstFieldlist, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, GroupHints, GroupField, IconIndex) values ('1', '9', '人员卡片', '人员档案', ' * ', '0', 4, 'admin', true, 0, 'admin', #2018-01-01#, '人员档案的登记卡片', '全部人员', '部门', 1);
insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1, MField2, DField2, sFilter) select ID, 1, '家庭成员', '家庭成员', '编号', '编号', '', '', '' from usys_system where AppTitle = '人员卡片';
