-- The weekly work plan (the window "一周工作安排管理", opened from the menu entry "一周工作安排"):
-- one row per day, the morning and afternoon entries, the day's note, and the owner, null for the
-- shared plan that the window shows. The week of 14 December 2026 is filled in for the office's
-- people; one row belongs to lisi's own plan, which the search finds but the grid does not show.
-- All entries are invented.
Create Table 一周工作安排 (日期 DateTime NULL, 上午 varchar(255) NULL, 下午 varchar(255) NULL, 备注 Text NULL, 用户名 char(15) NULL);
insert into 一周工作安排 (日期, 上午, 下午, 备注) values (#2026-12-14#, 'admin：部门例会，布置本周工作', 'lisi、zhangsan：设备巡检', '例会在三楼会议室');
insert into 一周工作安排 (日期, 上午, 下午, 备注) values (#2026-12-15#, 'wangwu：人事档案整理', 'admin：接待来访', '');
insert into 一周工作安排 (日期, 上午, 下午, 备注) values (#2026-12-16#, 'zhangsan：设备维护', 'lisi：采购询价', '');
insert into 一周工作安排 (日期, 上午, 下午, 备注) values (#2026-12-17#, '全体：安全培训', 'wangwu：工资核对', '培训带笔记本');
insert into 一周工作安排 (日期, 上午, 下午, 备注) values (#2026-12-18#, 'admin：月度总结', 'lisi、wangwu：年终考核准备', '');
insert into 一周工作安排 (日期, 上午, 下午, 备注) values (#2026-12-19#, 'zhangsan：值班', '', '');
insert into 一周工作安排 (日期, 上午, 下午, 备注, 用户名) values (#2026-12-16#, '个人：整理采购合同', '', '', 'lisi');
