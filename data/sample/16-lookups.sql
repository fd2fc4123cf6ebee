-- The reference tables of the postcode and mobile-number lookups, and a navigator directory
-- "查询工具" (child 160, its tools children 161 to 163) with the built-in tools 邮编大全,
-- 手机归属地 and 身份证查询 (Flag '3'), shared so that every user can open them.
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('0', '160', '查询工具', '', '', 6, 'admin', true, 0, 'admin', #2024-06-01#, '邮编、手机号码和身份证查询', 0);
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('160', '161', '邮编大全', '', '3', 1, 'admin', true, 0, 'admin', #2024-06-01#, '邮政编码和长途区号查询', 5);
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('160', '162', '手机归属地', '', '3', 2, 'admin', true, 0, 'admin', #2024-06-01#, '手机号码归属地查询', 5);
insert into usys_system (Parent, child, AppTitle, FirstTable, Flag, dispID, Owner, ShareFlag, OrderID, CreatePerson, CreateDate, Description, IconIndex) values ('160', '163', '身份证查询', '', '3', 3, 'admin', true, 0, 'admin', #2024-06-01#, '身份证号码验证', 5);

-- 邮编大全: 编号 orders and groups the provinces (one number per province). One row per
-- provincial-level region with its capital's general postcode and long-distance area code,
-- typed in from general knowledge. Unsure: 香港 and 澳门 have no postcodes of their own; 999077
-- and 999078 are the codes mainland lists commonly give them, and their area codes are the
-- international prefixes 00852 and 00853. 台湾 is given 台北's local code 100 and the
-- international prefix 00886; how mainland lists write these varies.
Create Table 邮编大全 (编号 integer NULL, 省份 varchar(20) NULL, 城市 varchar(30) NULL, 邮编 varchar(6) NULL, 区号 varchar(6) NULL);
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (1, '北京', '北京', '100000', '010');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (2, '天津', '天津', '300000', '022');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (3, '河北', '石家庄', '050000', '0311');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (4, '山西', '太原', '030000', '0351');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (5, '内蒙古', '呼和浩特', '010000', '0471');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (6, '辽宁', '沈阳', '110000', '024');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (7, '吉林', '长春', '130000', '0431');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (8, '黑龙江', '哈尔滨', '150000', '0451');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (9, '上海', '上海', '200000', '021');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (10, '江苏', '南京', '210000', '025');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (11, '浙江', '杭州', '310000', '0571');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (12, '安徽', '合肥', '230000', '0551');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (13, '福建', '福州', '350000', '0591');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (14, '江西', '南昌', '330000', '0791');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (15, '山东', '济南', '250000', '0531');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (16, '河南', '郑州', '450000', '0371');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (17, '湖北', '武汉', '430000', '027');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (18, '湖南', '长沙', '410000', '0731');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (19, '广东', '广州', '510000', '020');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (20, '广西', '南宁', '530000', '0771');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (21, '海南', '海口', '570000', '0898');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (22, '重庆', '重庆', '400000', '023');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (23, '四川', '成都', '610000', '028');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (24, '贵州', '贵阳', '550000', '0851');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (25, '云南', '昆明', '650000', '0871');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (26, '西藏', '拉萨', '850000', '0891');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (27, '陕西', '西安', '710000', '029');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (28, '甘肃', '兰州', '730000', '0931');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (29, '青海', '西宁', '810000', '0971');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (30, '宁夏', '银川', '750000', '0951');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (31, '新疆', '乌鲁木齐', '830000', '0991');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (32, '台湾', '台北', '100', '00886');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (33, '香港', '香港', '999077', '00852');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (34, '澳门', '澳门', '999078', '00853');
-- Invented places (no such towns; their postcodes and area codes are made up as well).
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (3, '河北', '青石县', '053999', '0318');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (10, '江苏', '临湖市', '214999', '0510');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (19, '广东', '南湾镇', '528999', '0757');
insert into 邮编大全 (编号, 省份, 城市, 邮编, 区号) values (23, '四川', '云岭县', '625999', '0835');

-- 手机归属地: start and end are the first and last seven-digit prefix of a range, city the
-- province, city1 the city, url the card type. Every row is invented: no free list of the real
-- allocations exists, and these ranges, places and card types are made up for trying the lookup
-- (廊坊 and 日喀则 are not in 邮编大全, so their postcode comes from the province's first row).
Create Table 手机归属地 ([start] integer NULL, [end] integer NULL, city varchar(20) NULL, city1 varchar(20) NULL, url varchar(30) NULL);
insert into 手机归属地 ([start], [end], city, city1, url) values (1300000, 1300999, '北京', '北京', '联通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1301000, 1301499, '河北', '石家庄', '联通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1301500, 1301999, '河北', '青石县', '联通如意通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1302000, 1302999, '河北', '廊坊', '联通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1380000, 1380999, '北京', '北京', '移动全球通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1381000, 1381999, '上海', '上海', '移动神州行卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1390000, 1390999, '广东', '广州', '移动全球通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1391000, 1391499, '广东', '南湾镇', '移动动感地带卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1500000, 1500999, '江苏', '南京', '移动全球通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1501000, 1501000, '江苏', '临湖市', '移动神州行卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1860000, 1860999, '四川', '成都', '联通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1861000, 1861999, '四川', '云岭县', '联通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1880000, 1880999, '新疆', '乌鲁木齐', '移动全球通卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1890000, 1890999, '湖北', '武汉', '电信卡');
insert into 手机归属地 ([start], [end], city, city1, url) values (1891000, 1891999, '西藏', '日喀则', '电信卡');
